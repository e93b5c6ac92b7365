#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <vector>

class QFileDialog;

namespace quarrow::app {

/// The file that a dropped or chosen local URL names, with the bytes of its name as they are on disk. A
/// name that is no UTF-8 text (a Latin-1 "café" written by an old camera or card reader) keeps its bytes,
/// so the model sees that very file and can refuse it by name; `QUrl::toLocalFile` would put U+FFFD in
/// their place, naming a file that does not exist.
std::filesystem::path localPath(const QUrl& url);

/// The file that a text names, in the file system's encoding.
std::filesystem::path localPath(const QString& file);

/// The files (or the folder) an accepted chooser names, read from its URLs: a desktop portal's chooser
/// hands over the names' own bytes there. Qt's own chooser signals its choice as texts only, so read it
/// when the chooser is accepted.
std::vector<std::filesystem::path> chosenPaths(const QFileDialog& chooser);

}  // namespace quarrow::app

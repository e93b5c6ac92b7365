#pragma once

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace quarrow::app {

class AppModel;

/// Opens a project file without asking: reads and decodes it off the GUI thread, hands the document to the
/// model's open and then shows the workspace the project calls for. A file that cannot be read or is no
/// project leaves the model as it was, with "<file> isn't an Olvara project: …" in its error message, and so
/// does a project another editor holds, with the model's refusal.
///
/// The latest request wins. An open asked for while an earlier one is still being read drops the earlier
/// read when it arrives, and so does a project the model took meanwhile (New Project, or an open that
/// reached the model another way); once a document is with the model, the model's own project generation
/// supersedes it. GUI thread only; the model must outlive the opener.
class ProjectOpener final : public QObject {
    Q_OBJECT
public:
    explicit ProjectOpener(AppModel& model, QObject* parent = nullptr);

    /// `done(true)` once the project is open and its workspace shown, `done(false)` when the file was
    /// refused; not called at all for an open that a later one superseded.
    void open(std::filesystem::path url, std::function<void(bool)> done = {});

private:
    AppModel& model_;
    std::uint64_t request_ = 0;  // counts the opens asked for; only the latest applies its read
};

}  // namespace quarrow::app

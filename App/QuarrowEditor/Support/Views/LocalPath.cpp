#include "Support/Views/LocalPath.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>

namespace quarrow::app {

std::filesystem::path localPath(const QUrl& url) {
    // QUrl keeps the bytes that are no UTF-8 percent-encoded; decoded here they are the name's own bytes.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost")) bytes.prepend(("//" + host).toUtf8());
    return std::filesystem::path(bytes.toStdString());
}

std::filesystem::path localPath(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

std::vector<std::filesystem::path> chosenPaths(const QFileDialog& chooser) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : chooser.selectedUrls()) {
        if (url.isLocalFile()) paths.push_back(localPath(url));
    }
    return paths;
}

}  // namespace quarrow::app

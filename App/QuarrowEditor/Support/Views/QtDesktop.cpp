/*
 * Hands text, web pages and files to the desktop session through Qt's clipboard and URL services.
 * Opening, revealing and sharing a file go through one helper that turns its path into a file URL.
 * Revealing has a fallback: without a session bus the containing folder opens at once, otherwise
 * only if the D-Bus call fails.
 */
#include "Support/Views/QtDesktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace quarrow::app {
namespace {

QUrl fileUrl(const std::filesystem::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

void openFolderOf(const std::filesystem::path& file) {
    // A bare name such as "notes.txt" has an empty parent path, so the root directory is opened
    // for it.
    QDesktopServices::openUrl(fileUrl(file.parent_path().empty() ? std::filesystem::path("/") : file.parent_path()));
}

}  // namespace

void QtDesktop::copyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtDesktop::openUrl(const std::string& url) {
    // A rejected address is dropped silently; the caller is not told.
    if (!isWebAddress(url)) return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void QtDesktop::openFile(const std::filesystem::path& file) { QDesktopServices::openUrl(fileUrl(file)); }

void QtDesktop::reveal(const std::filesystem::path& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{fileUrl(file).toString()} << QString();
    // The file manager starts on demand, which may take a moment; the answer is awaited without blocking.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, file] {
        // The 5000 ms timeout also arrives here as an error, so a silent file manager still leads
        // to the folder.
        if (watcher->isError()) openFolderOf(file);
        watcher->deleteLater();
    });
}

void QtDesktop::share(const std::filesystem::path& file) {
    auto* data = new QMimeData;
    data->setUrls({fileUrl(file)});
    data->setText(QString::fromStdString(file.string()));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace quarrow::app

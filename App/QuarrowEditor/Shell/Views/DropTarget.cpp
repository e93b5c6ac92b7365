/*
 * Turns one widget into a drop area by filtering its events, so that widget needs no drop handling
 * of its own. The enter event decides whether a drag is taken, by its formats and by whether its
 * source offers a copy; the other drag events follow that decision. A drop goes to the media
 * library at once when nothing has to be written. When raw data was taken from it, a task first
 * writes that to a temporary folder, and the import starts from the task's completion, which also
 * handles a failed write and a change of project meanwhile.
 */
#include "Shell/Views/DropTarget.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Uuid.h"
#include "ProjectFiles/Drop.h"
#include "ProjectFiles/MediaLibrary.h"
#include "Support/BackgroundTask.h"
#include "Support/Views/Colors.h"
#include "Support/Views/LocalPath.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

/// A rounded accent frame over a faint wash of the accent: "drop here". Lets the pointer through, so the
/// drag keeps going to the area beneath it.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("DropHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = Colors::accent(palette());
        wash.setAlphaF(0.16f);
        QPen pen(Colors::accent(palette()), 2.0);
        painter.setPen(pen);
        painter.setBrush(wash);
        // The 2-pixel pen reaches 1 pixel to each side of the outline, so an inset of 3 leaves 2
        // clear pixels and the widget's edge cuts nothing off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
};

std::vector<std::string> formatsOf(const QMimeData& data) {
    std::vector<std::string> types;
    for (const QString& format : data.formats()) types.push_back(format.toStdString());
    return types;
}

// Copying is what a drop does here; a source that only lets its data be moved would remove it.
bool offersCopy(const QDropEvent& event) { return event.possibleActions().testFlag(Qt::CopyAction); }

void removeFolder(const fs::path& folder) {
    std::error_code ignored;  // a temporary folder left behind is the system's to clear
    fs::remove_all(folder, ignored);
}

}  // namespace

DropTarget::DropTarget(AppModel& model, QWidget& area)
    : QObject(&area), model_(model), area_(area), highlight_(new DropHighlight(&area)) {
    area_.setAcceptDrops(true);
    area_.installEventFilter(this);
}

// Sees the area's events before the area does. True ends an event here, which is right for the
// drag events; a resize is only watched and returns false, so the area still handles it.
bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &area_) return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!drag->mimeData() || !DropTypes::accepts(formatsOf(*drag->mimeData())) || !offersCopy(*drag)) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        highlight_->setGeometry(area_.rect());
        // Children added to the area after the highlight was made lie above it, so it is brought
        // to the front for each drag.
        highlight_->raise();
        highlight_->show();
        return true;
    }
    case QEvent::DragMove: {
        // The formats were tested on entry; a move only renews the copy action and the acceptance.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        highlight_->hide();
        return true;
    case QEvent::Drop: {
        auto* dropped = static_cast<QDropEvent*>(event);
        // A drop ends the drag without a leave event, so the highlight has to go here too.
        highlight_->hide();
        if (!dropped->mimeData()) return true;
        dropped->setDropAction(Qt::CopyAction);
        dropped->accept();
        drop(*dropped->mimeData());
        return true;
    }
    case QEvent::Resize:
        highlight_->setGeometry(area_.rect());
        return false;
    default:
        return false;
    }
}

// Sorts what was dropped into import items, then either imports them directly or writes the raw
// data first and imports from the completion.
void DropTarget::drop(const QMimeData& data) {
    std::vector<std::optional<fs::path>> localFiles;
    std::string webName;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            localFiles.emplace_back(localPath(url));
            continue;
        }
        // An address that isn't a local file keeps its place as an empty entry: one file and one
        // web link give two entries, the second without a path. The first such address with a file
        // name also offers that name for the dropped data.
        localFiles.emplace_back(std::nullopt);
        if (webName.empty()) webName = url.fileName(QUrl::FullyDecoded).toStdString();
    }
    // The data is read here, on the GUI thread, as the drag's source hands it over; it is written off it.
    struct Written {
        fs::path file;
        QByteArray bytes;
    };
    std::optional<Written> written;
    // The random part gives each drop a folder of its own, so removing one never touches the files
    // of another.
    const fs::path folder = localPath(QDir::tempPath()) / ("QuarrowEditor-drop-" + base::Uuid::random().text());
    // Answers with the path the data will have. Nothing exists there yet: the bytes are only held
    // in `written`, and the items must not be imported before the task below has written them. A
    // type without a name, or with no bytes, yields no file.
    auto items = dropItems(localFiles, formatsOf(data), [&](std::string_view type) -> std::optional<fs::path> {
        const auto name = droppedDataName(type, webName);
        if (!name) return std::nullopt;
        QByteArray bytes = data.data(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
        if (bytes.isEmpty()) return std::nullopt;
        written = Written{folder / *name, std::move(bytes)};
        return written->file;
    });
    if (!written) {
        MediaLibrary::of(model_).importDrop(std::move(items));
        return;
    }
    // The write is the drop's first step: registered from here, it belongs to the project it was dropped on.
    auto handle = std::make_shared<TaskHandle>();
    // The stop callback shares the handle, which is filled only when the task starts below; this
    // lets the work be registered before it runs.
    RunningTask writing;
    writing.kind = WorkKind::keeping;
    writing.writes = {folder};
    writing.stop = [handle] { handle->cancel(); };
    auto ticket = RunningWork::of(model_).add(std::move(writing));
    *handle = startTask(
        WorkPool::longWork, &model_,
        [written = *written, folder](std::stop_token) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) throw base::FileError(folder, error.message());
            base::writeFileAtomically(written.file, std::string_view(written.bytes.constData(),
                                                                     static_cast<std::size_t>(written.bytes.size())));
        },
        [&model = model_, items = std::move(items), folder, ticket](TaskResult<void> result) mutable {
            // Tested before the result: once another project is open, neither the import nor the
            // error of the write itself may reach it.
            if (ticket->origin.projectGeneration != model.projectGeneration()) {
                removeFolder(folder);
                model.setError("Couldn't import", "Its project was closed while what was dropped was being kept.");
                return;
            }
            if (!result.ok()) {
                // A result that is neither ok nor failed gets no message, but its folder is
                // removed all the same.
                if (result.failed())
                    model.setError("Couldn't import", "Couldn't get what was dropped: " + result.errorMessage());
                removeFolder(folder);
                return;
            }
            // The items point into the folder, so its removal is handed to the import instead of
            // being done here.
            MediaLibrary::of(model).importDrop(std::move(items), [folder] { removeFolder(folder); });
            // Let go of once the drop's import holds its own place, so that nothing sees it end in between.
            ticket.reset();
        });
}

}  // namespace quarrow::app

/*
 * Shows a ride's sensor streams with their values at the playhead and exports them as CSV files.
 * The first show asks the item to load them; its change notices lead to `rebuild`, which makes the
 * rows, while a playhead change only replaces their texts in `refreshValues`. An export runs from
 * `exportStreams` through a dialog to `chosen`, which may ask about replacing files, and ends in
 * `write`, which works in the background. Rows hold raw pointers into the data that `shown_` keeps
 * alive, so `shown_` and `rows_` must change together.
 */
#include "RideEditor/Views/SensorInspector.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/StreamGroup.h"
#include "Support/BackgroundTask.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/LineLimitedLabel.h"
#include "Support/Views/LocalPath.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QLabel* secondaryLabel(const QString& value, QWidget* parent, TextStyle style = TextStyle::body) {
    auto* label = new QLabel(value, parent);
    label->setFont(styledFont(style));
    label->setWordWrap(true);
    Colors::dimText(label);
    return label;
}

// Digits that line up from one playhead to the next: the fixed-pitch face at the caption size.
QFont captionMonospaced() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(styledFont(TextStyle::caption).pointSizeF());
    return font;
}

// A group box whose rows fill its width, as the inspector's form sections are.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    // The layout has to stay a QVBoxLayout: `rebuild` casts it back to that type to add a nested
    // row.
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    return box;
}

}  // namespace

SensorInspector::SensorInspector(EditorSession& session, QWidget* parent)
    : QWidget(parent), session_(session), scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("SensorInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);

    observe(session_.item().get(), {RideItem::Field::sensors, RideItem::Field::ride}, this, [this] { rebuild(); });
    observe(&session_, {EditorSession::Field::playhead}, this, [this] { refreshValues(); });
    // Fills the tab at once, with the waiting bar if nothing is read yet; the reading itself waits
    // for `showEvent`.
    rebuild();
}

SensorInspector::~SensorInspector() = default;

void SensorInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read once per ride, when the tab is first looked at; the item keeps what it read.
    if (!readAsked_) {
        // Set before the call, so that later shows ask for nothing, whatever the first one
        // brought.
        readAsked_ = true;
        session_.item()->loadSensors();
    }
}

// Replaces the whole page with one of three: a waiting bar while the item has no data, a note when
// the data is empty, or the camera header and a box per group. On the first call `data` and
// `shown_` can both be null, so the test for an existing widget is what lets the waiting bar be
// built.
void SensorInspector::rebuild() {
    const auto& data = session_.item()->sensors();
    // A new ride object (its name changed) keeps the streams: the rows stay, the names of files follow.
    if (scroll_->widget() && data == shown_) return;
    // Letting go of the old data may free it, so the rows that point into it are dropped before
    // anything can read them.
    shown_ = data;
    rows_.clear();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(12);

    if (!data) {
        auto* box = section({}, content);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* spinner = new QProgressBar(box);
        // A range from 0 to 0 makes Qt show a busy bar, as there is no progress to report.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(40, 6);
        row->addWidget(spinner);
        row->addWidget(secondaryLabel(QStringLiteral("Reading sensor data…"), box), 1);
        static_cast<QVBoxLayout*>(box->layout())->addLayout(row);
        column->addWidget(box);
    } else if (data->isEmpty()) {
        auto* box = section({}, content);
        box->layout()->addWidget(secondaryLabel(
            QStringLiteral("No embedded sensor data. GoPro HERO5 and newer record it; most other cameras don't."),
            box));
        column->addWidget(box);
    } else {
        auto* header = new QGroupBox(content);
        auto* form = new QFormLayout(header);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        auto* camera = new QLabel(text(data->device.value_or("Unknown")), header);
        camera->setObjectName(QStringLiteral("SensorCamera"));
        form->addRow(QStringLiteral("Camera"), camera);
        auto* count = new QLabel(QString::number(data->streams.size()), header);
        count->setObjectName(QStringLiteral("SensorStreamCount"));
        form->addRow(QStringLiteral("Streams"), count);
        auto* exportAll = new QPushButton(Symbols::icon("tablecells"), QStringLiteral("Export All as CSV…"), header);
        exportAll->setObjectName(QStringLiteral("ExportAllCSV"));
        exportAll->setToolTip(QStringLiteral("One CSV file per stream: time (s on the ride), then its values"));
        connect(exportAll, &QPushButton::clicked, this, [this] {
            // The pointers are gathered at the click from the data shown then. The button exists
            // only on a page built from data, so `shown_` is not null here.
            std::vector<const SensorStream*> all;
            for (const auto& stream : shown_->streams) all.push_back(&stream);
            exportStreams(all);
        });
        form->addRow(exportAll);
        column->addWidget(header);

        for (const auto& [group, streams] : groupedStreams(*data)) {
            auto* box = section(text(std::string(base::title(group))), content);
            box->setObjectName(QStringLiteral("StreamGroup:") + text(std::string(base::storedText(group))));
            for (const SensorStream* stream : streams) box->layout()->addWidget(streamRow(*stream, box));
            column->addWidget(box);
        }
    }
    column->addStretch(1);
    // `takeWidget` hands the old page back to the caller, so it is deleted here with its rows and
    // their menus; on the first call it returns null, which delete accepts. `setWidget` then owns
    // the new page.
    delete scroll_->takeWidget();
    scroll_->setWidget(content);
    // The new value labels are still empty; they are filled now rather than at the next move of
    // the playhead.
    refreshValues();
}

// Builds the row's three lines and registers its value label in `rows_`, where `refreshValues`
// finds it. `stream` must outlive the row: the entry in `rows_` and the export action both keep
// its address.
QWidget* SensorInspector::streamRow(const SensorStream& stream, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("StreamRow:") + text(stream.key));
    row->setToolTip(text(columnsHelp(stream)));
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 1, 0, 1);
    lines->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* name = new ElidedLabel(Qt::ElideRight, row);  // one line, cut to the column
    name->setText(text(stream.name));
    top->addWidget(name, 1);
    auto* key = new QLabel(text(stream.key), row);
    key->setFont(captionMonospaced());
    Colors::dimText(key);
    top->addWidget(key);
    lines->addLayout(top);

    lines->addWidget(secondaryLabel(text(streamDetails(stream)), row, TextStyle::caption));

    // At most two lines, cut at the end with "…" where the text needs more; selectable.
    auto* value = new LineLimitedLabel(2, row);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setObjectName(QStringLiteral("StreamValue"));
    value->setFont(captionMonospaced());
    lines->addWidget(value);
    rows_.push_back({&stream, value});

    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, target = &stream](const QPoint& at) {
        auto* menu = new QMenu(row);
        // `popup` returns at once and the menu outlives this handler, so it deletes itself on
        // closing and its action holds copies of the pointers it needs.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Export CSV…"), this, [this, target] { exportStreams({target}); });
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

void SensorInspector::refreshValues() {
    const double playhead = session_.playhead();
    for (const Row& row : rows_) {
        // `Row` stores a plain QLabel pointer; the cast holds because `streamRow`, which alone
        // adds rows, puts a LineLimitedLabel there.
        static_cast<LineLimitedLabel*>(row.value)->setFullText(text(valueAt(*row.stream, playhead)));
    }
}

// Opens a save dialog when there is exactly one file and a folder chooser otherwise. Without
// streams or data it does nothing and leaves the previous export's files and dialog as they are.
// The stream pointers are used only during the call; the later steps go by the keys and paths of
// the targets.
void SensorInspector::exportStreams(const std::vector<const SensorStream*>& streams) {
    if (streams.empty() || !shown_) return;
    exportFiles_ = csvFiles(session_.item()->ride()->name(), streams);
    // A new export replaces a chooser that is still open. The QPointer turns null when a dialog
    // has deleted itself, so nothing is deleted twice.
    delete dialog_.data();
    auto* dialog = new QFileDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The question about files that are there is ours, asked once for the whole export and never from a
    // nested event loop.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (exportFiles_.size() == 1) {
        dialog->setObjectName(QStringLiteral("ExportCSVDialog"));
        dialog->setWindowTitle(QStringLiteral("Export CSV"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("Comma-separated values (*.csv)"));
        // Completes a name typed without a suffix: "ride" becomes "ride.csv".
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->selectFile(text(exportFiles_.front().name));
        connect(dialog, &QDialog::accepted, this, [this, dialog, key = exportFiles_.front().key] {
            if (const auto files = chosenPaths(*dialog); !files.empty()) chosen({{key, files.front()}});
        });
    } else {
        dialog->setObjectName(QStringLiteral("ExportCSVFolderDialog"));
        dialog->setWindowTitle(text(folderChooserTitle(exportFiles_.size())));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // Reads `exportFiles_` only on acceptance. It still matches this dialog, because a newer
        // export that changes the list also deletes the dialog.
        connect(dialog, &QDialog::accepted, this, [this, dialog] {
            if (const auto folders = chosenPaths(*dialog); !folders.empty())
                chosen(folderTargets(folders.front(), exportFiles_));
        });
    }
    dialog_ = dialog;
    // `open` does not wait for the answer: the export goes on in the `accepted` handlers above,
    // and a cancelled dialog simply ends it.
    dialog->open();
}

// Writes straight away when `replaceQuestion` has nothing to ask. Otherwise one alert covers all
// targets, and any answer but Replace drops the whole export, including files that are not there
// yet.
void SensorInspector::chosen(std::vector<CSVTarget> targets) {
    const auto question = replaceQuestion(targets);
    if (!question) return write(std::move(targets));
    delete alert_.data();
    alert_ = new Alert(window(), text(question->text), text(question->informativeText),
                       {{QStringLiteral("Replace"), AlertButton::Role::destructive},
                        {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
    alert_->setObjectName(QStringLiteral("ReplaceCSVAlert"));
    // The handler owns the targets, since this function has returned by the time the answer comes.
    // It holds them as const, so `write` receives a copy.
    connect(alert_, &Alert::responded, this, [this, targets = std::move(targets)](int response) {
        if (response == Alert::kFirstButton) write(targets);
    });
    alert_->open();
}

void SensorInspector::write(std::vector<CSVTarget> targets) {
    AppModel& model = session_.model();
    // The write goes on when the inspector goes (another ride, another workspace): the model receives its
    // end, and the toast or the failure still shows.
    QPointer<SensorInspector> self(this);
    startTask(
        WorkPool::longWork, &model,
        [data = shown_, targets = std::move(targets)](std::stop_token stop) {
            return writeCSVFiles(*data, targets, stop);
        },
        [&model, self](TaskResult<std::vector<fs::path>> result) {
            if (result.ok()) {
                if (const auto toast = savedToast(result.value())) model.showToast(*toast);
                return;
            }
            // A result that is neither a success nor a failure ends without a message.
            if (!result.failed()) return;
            const std::string message = result.errorMessage();
            // The inspector can be gone by now, so `self` is tested before its window is used as
            // the alert's parent; without it the model takes the message.
            if (!self) return model.setError("Couldn't save the CSV files", message);
            auto* alert = new Alert(self->window(), QStringLiteral("Couldn't save the CSV files"), text(message),
                                    {{QStringLiteral("OK"), AlertButton::Role::normal}});
            alert->setObjectName(QStringLiteral("CSVFailedAlert"));
            alert->open();
        });
}

}  // namespace quarrow::app

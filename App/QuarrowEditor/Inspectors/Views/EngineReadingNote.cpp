/*
 * Shows at most one of three blocks: a progress row, a text with the analyze button, or a text
 * about gears. Every update takes one path: setRides, a change in the engine jobs or a change in a
 * watched ride calls refresh, which builds new content from the rides and the jobs, stores it and
 * fits the widgets to it. The button works from that stored content, so it asks for the rides the
 * note last showed as missing.
 */
#include "Inspectors/Views/EngineReadingNote.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Support/MenuEntry.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

QLabel* calloutLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(styledFont(TextStyle::callout));
    label->setWordWrap(true);
    Colors::dimText(label);
    return label;
}

}  // namespace

// The initializers rely on the declaration order in the class: progressRow_ and missingColumn_
// must exist before the widgets that take them as parent.
EngineReadingNote::EngineReadingNote(AppModel& model, std::vector<std::shared_ptr<RideItem>> rides, QWidget* parent)
    : QWidget(parent),
      model_(model),
      progressRow_(new QWidget(this)),
      progress_(new QProgressBar(progressRow_)),
      progressText_(calloutLabel(progressRow_)),
      missingColumn_(new QWidget(this)),
      missingText_(calloutLabel(missingColumn_)),
      analyze_(new QPushButton(tr("Analyze Engine Sound…"), missingColumn_)),
      gearsText_(calloutLabel(this)) {
    setObjectName(QStringLiteral("EngineReadingNote"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout(progressRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(40);
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    row->addWidget(progressText_, 1, Qt::AlignVCenter);
    column->addWidget(progressRow_);

    auto* missing = new QVBoxLayout(missingColumn_);
    missing->setContentsMargins(0, 0, 0, 0);
    missing->setSpacing(6);
    missing->addWidget(missingText_);
    analyze_->setToolTip(QStringLiteral("Work out RPM and gear from the engine's sound"));
    missing->addWidget(analyze_, 0, Qt::AlignLeft);
    column->addWidget(missingColumn_);
    column->addWidget(gearsText_);

    // The list is copied because each refresh replaces content_; the copy stays whole while the
    // model and the signal's receivers react.
    connect(analyze_, &QPushButton::clicked, this, [this] {
        // Only the rides without a reading; a queued one is already on its way.
        const auto missingRides = content_.missing;
        // The engine workspace is out of this folder's reach; its request is the model's field.
        if (!missingRides.empty()) {
            EngineSheetRequest request;
            for (const auto& ride : missingRides) request.rides.push_back(ride->id());
            model_.setEngineSheet(std::move(request));
        }
        Q_EMIT analyzeRequested(missingRides);
    });
    observe(&model_, {AppModel::Field::engineJobs}, this, [this] { refresh(); });
    // Comes last because refresh touches the widgets built above. Nobody can be connected to
    // contentChanged yet, so a host has to read content() once after construction.
    setRides(std::move(rides));
}

void EngineReadingNote::setRides(std::vector<std::shared_ptr<RideItem>> rides) {
    // Without this, rides no longer shown would still trigger refreshes, and a ride in both lists
    // would trigger two.
    for (const auto& watch : rideWatches_) disconnect(watch);
    rideWatches_.clear();
    rides_ = std::move(rides);
    for (const auto& ride : rides_) {
        if (ride) rideWatches_.push_back(observe(ride.get(), {RideItem::Field::engine}, this, [this] { refresh(); }));
    }
    refresh();
}

void EngineReadingNote::refresh() {
    const EngineReadingNoteContent next = EngineReadingNoteContent::make(rides_, model_.engineJobs());
    // Progress is left out of the comparison, so the bar can move without a contentChanged.
    const bool changed = next.kind != content_.kind || next.text != content_.text || next.missing != content_.missing;
    content_ = next;
    using Kind = EngineReadingNoteContent::Kind;
    const QString text = QString::fromStdString(content_.text);
    progressRow_->setVisible(content_.kind == Kind::progress);
    missingColumn_->setVisible(content_.kind == Kind::missing);
    gearsText_->setVisible(content_.kind == Kind::gearsUnnamed);
    switch (content_.kind) {
    case Kind::progress:
        // Scales the fraction to the bar's range of 0 to 1000, cutting off the rest: 0.2567
        // becomes 256.
        progress_->setValue(static_cast<int>(content_.progress * 1000));
        progressText_->setText(text);
        break;
    case Kind::missing:
        missingText_->setText(text);
        break;
    case Kind::gearsUnnamed:
        gearsText_->setText(text);
        break;
    case Kind::none:
        break;
    }
    // Emitted last, so that a receiver finds content() and the widgets already up to date.
    if (changed) Q_EMIT contentChanged();
}

}  // namespace quarrow::app

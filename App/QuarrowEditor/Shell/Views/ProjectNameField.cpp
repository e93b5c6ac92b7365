#include "Shell/Views/ProjectNameField.h"

#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/Typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedLayout>

namespace quarrow::app {

ProjectNameField::ProjectNameField(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), seenURL_(model.projectURL()) {
    const QFont font = styledFont(TextStyle::headline);
    label_ = new ElidedLabel(Qt::ElideRight, this);
    label_->setFont(font);
    label_->setCursor(Qt::PointingHandCursor);
    label_->installEventFilter(this);

    field_ = new QLineEdit(this);
    field_->setFont(font);
    field_->setPlaceholderText(QStringLiteral("Project name"));
    field_->setToolTip(QString::fromUtf8(kRenameSavesNote));
    field_->setFrame(false);
    QColor fill = Colors::primary(palette());
    fill.setAlphaF(0.12f);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 4px; padding: 0 4px; }")
            .arg(fill.name(QColor::HexArgb)));
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { edit_.setDraft(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { finish(true); });

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(label_);
    stack_->addWidget(field_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    observe(&model_, {AppModel::Field::projectURL}, this, [this] {
        if (model_.projectURL() == seenURL_) return;
        seenURL_ = model_.projectURL();
        finish(false);
    });
    observe(&model_, {AppModel::Field::renamingProject}, this, [this] {
        if (!model_.renamingProject()) return;
        model_.setRenamingProject(false);
        start();
    });
}

void ProjectNameField::setShown(const QString& name, const QString& help) {
    label_->setText(name);
    label_->setHelp(help);
}

void ProjectNameField::start() {
    if (!edit_.start(model_)) return;
    field_->setText(QString::fromStdString(edit_.draft()));
    stack_->setCurrentWidget(field_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Q_EMIT editingChanged(true);
    // On the next turn, once the field is laid out and shown.
    QMetaObject::invokeMethod(
        field_,
        [this] {
            if (!edit_.editing()) return;
            field_->setFocus(Qt::OtherFocusReason);
            field_->selectAll();
        },
        Qt::QueuedConnection);
}

void ProjectNameField::finish(bool renaming) {
    // The edit ends before the field lets go of the focus, so the focus loss that follows finds nothing.
    const bool wasEditing = edit_.editing();
    const std::optional<std::string> name = edit_.finish(renaming, model_);
    if (stack_->currentWidget() == field_) {
        const bool hadFocus = field_->hasFocus();
        stack_->setCurrentWidget(label_);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        if (hadFocus) field_->clearFocus();
    }
    if (wasEditing) Q_EMIT editingChanged(false);
    if (!name) return;
    Q_EMIT renameStarted(QString::fromStdString(*name));
    // Not from inside the key or focus event: the rename saves and reopens the project, which rebuilds views.
    QMetaObject::invokeMethod(
        &model_, [model = &model_, name = *name] { ProjectSession::of(*model).renameProject(name); },
        Qt::QueuedConnection);
}

bool ProjectNameField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            start();
            return true;
        }
        return false;
    }
    if (watched != field_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it edits, not to a window shortcut or a dialog around it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && edit_.editing()) event->accept();
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && edit_.editing()) {
            finish(false);
            return true;
        }
        return false;
    case QEvent::FocusOut: {
        // A popup (the field's own context menu) or another window taking the keyboard leaves the field
        // focused in its window: the user is still editing.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) finish(true);
        return false;
    }
    default:
        return false;
    }
}

}  // namespace quarrow::app

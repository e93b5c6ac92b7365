#include "Support/Views/SheetPresenter.h"

namespace quarrow::app {

SheetPresenter::~SheetPresenter() { closeSheet(); }

void SheetPresenter::refresh() {
    if (!requested()) {
        closeSheet();
        return;
    }
    if (sheet_ && showsCurrentRequest()) return;
    closeSheet();
    QDialog* sheet = makeSheet();
    if (!sheet) {
        clearRequest();
        return;
    }
    sheet_ = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet == sheet_) finished();
    });
    sheet->open();
}

void SheetPresenter::finished() {
    sheet_ = nullptr;
    // Only the request this sheet answered is cleared: one that its own buttons made meanwhile is shown next.
    if (showsCurrentRequest()) {
        clearRequest();
    } else {
        refresh();
    }
}

void SheetPresenter::closeSheet() {
    if (!sheet_) return;
    // Forgotten first, so that its finishing is not taken for an answer.
    QPointer<QDialog> sheet = sheet_;
    sheet_ = nullptr;
    sheet->done(QDialog::Rejected);
}

}  // namespace quarrow::app

/*
 * Each edit changes the list and then calls the sheet's TextChanged, so the sheet given at
 * construction must be non-null and must outlive the list.
 */
#include "controls/line_list.h"

#include "controls/text_sheet.h"

namespace vx {

void TLineList::Changed() {
    sheet_->TextChanged();
}

void TLineList::Put(int index, const QString& line) {
    // The index must be a valid position.
    lines_[index] = line;
    Changed();
}

int TLineList::Add(const QString& line) {
    lines_.append(line);
    Changed();
    return Count() - 1;
}

void TLineList::AddStrings(const QStringList& lines) {
    const bool wasEnabled = sheet_->updatesEnabled();
    // Updates stay off while lines are added, and the earlier state is restored rather than forced
    // on. A single Changed then follows.
    sheet_->setUpdatesEnabled(false);
    for (const QString& l : lines)
        Add(l);
    sheet_->setUpdatesEnabled(wasEnabled);
    Changed();
}

void TLineList::Clear() {
    lines_.clear();
    Changed();
}

void TLineList::Delete(int index) {
    lines_.removeAt(index);
    Changed();
}

void TLineList::Insert(int index, const QString& line) {
    lines_.insert(index, line);
    Changed();
}

void TLineList::Assign(const QStringList& lines) {
    lines_ = lines;
    Changed();
}

} // namespace vx

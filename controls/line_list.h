#pragma once
// The text sheet's list of lines: a string list that asks its sheet to repaint after each
// change. Bulk additions repaint once.
#include <QStringList>

namespace vx {

class TTextfolie;

class TLineList {
  public:
    explicit TLineList(TTextfolie* sheet) : sheet_(sheet) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& Strings(int index) const { return lines_.at(index); }
    const QStringList& List() const { return lines_; }

    void Put(int index, const QString& line);
    int Add(const QString& line);
    void AddStrings(const QStringList& lines);
    void Clear();
    void Delete(int index);
    void Insert(int index, const QString& line);
    void Assign(const QStringList& lines);

  private:
    void Changed();

    TTextfolie* sheet_;
    QStringList lines_;
};

} // namespace vx

// The edit control's typing limit: what the user types or pastes keeps what fits.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QValidator>
#include <limits>

namespace brelin {

// Who sets the texts of the dialog's fields: the user, the program by a direct assignment (whose
// change rule runs), or the program by a push (no rule runs).
enum class TextSource { kUser, kDirect, kPush };

// Sets the source for its lifetime and then restores the one before, so that scopes nest.
class TextSourceScope {
 public:
  TextSourceScope(TextSource& source, TextSource now) : source_(source), before_(source) {
    source_ = now;
  }
  ~TextSourceScope() { source_ = before_; }
  TextSourceScope(const TextSourceScope&) = delete;
  TextSourceScope& operator=(const TextSourceScope&) = delete;

 private:
  TextSource& source_;
  TextSource before_;
};

// Every field has one from its creation on, without a limit until the field's rule first sets
// one, so that it has heard of every text before any change rule runs. An edit by the user that
// would grow the text past the limit keeps as much of what it inserts as fits (a paste of "3c "
// into a two-digit field gives "3c"); an edit of which nothing fits is refused. A text the
// program sets is never cut, and the user may still delete from a longer one.
class TypingLimit : public QValidator {
 public:
  static constexpr int kNoLimit = std::numeric_limits<int>::max();

  // source: who sets the field's texts at the moment; only the user's edits are limited.
  TypingLimit(QLineEdit* edit, const TextSource& source);
  void set_limit(int characters) { limit_ = characters; }
  State validate(QString& input, int& position) const override;

 private:
  // Where the next edit inserts and how much of the text it replaces, as the field stands.
  void Remember();

  QLineEdit* edit_;
  const TextSource& source_;
  int limit_ = kNoLimit;
  // QLineEdit has already made an edit when it asks the validator; only the text, cursor and
  // selection of before tell what the edit inserted.
  QString last_;
  int insert_at_ = 0;
  int replaced_ = 0;
};

}  // namespace brelin

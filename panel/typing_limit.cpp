// The typing limit of the dialog's edit fields.
#include "panel/typing_limit.h"

namespace brelin {

TypingLimit::TypingLimit(QLineEdit* edit, const TextSource& source)
    : QValidator(edit), edit_(edit), source_(source) {
  // QLineEdit emits these after it has asked the validator about an edit, so at the next ask
  // they still describe the field before that edit.
  connect(edit, &QLineEdit::textChanged, this, [this] { Remember(); });
  connect(edit, &QLineEdit::cursorPositionChanged, this, [this] { Remember(); });
  connect(edit, &QLineEdit::selectionChanged, this, [this] { Remember(); });
}

void TypingLimit::Remember() {
  last_ = edit_->text();
  if (edit_->hasSelectedText()) {
    insert_at_ = edit_->selectionStart();
    replaced_ = edit_->selectionLength();
  } else {
    insert_at_ = edit_->cursorPosition();
    replaced_ = 0;
  }
}

QValidator::State TypingLimit::validate(QString& input, int& position) const {
  // A refusal of the program's own text would leave the field marked invalid, and QLineEdit
  // would then let the user's next over-long edit through.
  if (source_ != TextSource::kUser) return Acceptable;
  if (input.size() <= limit_ || input.size() <= last_.size()) return Acceptable;
  // The user may shorten a text that is already too long, but not lengthen it.
  if (last_.size() > limit_) return Invalid;
  // The edit replaced the selection (or nothing) at the insertion point; what stands before and
  // after it is still there.
  const QString before = last_.left(insert_at_);
  const QString after = last_.mid(insert_at_ + replaced_);
  if (!input.startsWith(before) || !input.endsWith(after) ||
      input.size() < before.size() + after.size()) {
    return Invalid;
  }
  QString inserted = input.mid(before.size(), input.size() - before.size() - after.size());
  inserted.truncate(limit_ - before.size() - after.size());
  // Never half a character.
  if (!inserted.isEmpty() && inserted.back().isHighSurrogate()) inserted.chop(1);
  if (inserted.isEmpty() && replaced_ == 0) return Invalid;
  input = before + inserted + after;
  position = static_cast<int>(before.size() + inserted.size());
  return Acceptable;
}

}  // namespace brelin

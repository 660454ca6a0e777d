/*
 * Carries out one output statement: Printer::write_args hands the format and values to a
 * Statement, which walks the edit items and places text and edited values at a column of a record
 * buffer owned by the Printer. Each finished record is written as one line. When the items end
 * with values still unused, the list is taken again from its point of reversion, each pass
 * starting a new record. After every statement, check turns a failed stream into OutputError.
 */
#include "base/printer.hpp"

#include <cerrno>
#include <stdexcept>

#include "base/errors.hpp"
#include "base/fields.hpp"
#include "base/file_buf.hpp"

namespace velmo {
namespace {

// One output statement in progress: walks the items, places values, ends records.
class Statement {
 public:
  Statement(const Format& f, std::span<const FmtArg> args, std::string& rec, std::ostream& os)
      : f_(f), args_(args), rec_(rec), os_(os) {}

  void run() {
    rec_.clear();
    // exec returns false when the values run out partway through the list; the reversion loop is
    // then skipped, and the partial record is ended below.
    if (exec(f_.items(), 0)) {
      while (values_left()) {
        // Without this check, a reversion that consumes no values would loop forever.
        if (!f_.reversion_has_data())
          fail("values left but the list takes no values from its point of reversion");
        end_record();
        if (!exec(f_.items(), f_.reversion())) break;
      }
    }
    // The last record is always written, even when empty, so a statement whose list has no items
    // still gives one blank line.
    end_record();
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::logic_error("output list " + f_.source() + ": " + what);
  }

  // Empty spans supply no values and are passed over, so a zero-length array never reaches edit.
  bool values_left() {
    while (arg_ < args_.size() && args_[arg_].count() == 0) ++arg_;
    return arg_ < args_.size();
  }

  // Processes items[from..]; false when a data descriptor found no value left.
  bool exec(const std::vector<EditItem>& items, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i) {
      const EditItem& it = items[i];
      switch (it.kind) {
        case EditItem::Kind::Text: put(it.text); break;
        case EditItem::Kind::Skip:
          col_ += static_cast<std::size_t>(it.w);
          if (rec_.size() < col_) rec_.resize(col_, ' ');
          break;
        // Tab columns are 1-based, and a later put overwrites what is there: T1 after ten
        // characters rewrites from the first column.
        case EditItem::Kind::Tab: col_ = static_cast<std::size_t>(it.w - 1); break;
        case EditItem::Kind::Slash: end_record(); break;
        case EditItem::Kind::Scale: scale_ = it.w; break;
        case EditItem::Kind::Group:
          for (int r = 0; r < it.repeat; ++r)
            if (!exec(it.items, 0)) return false;
          break;
        default:
          for (int r = 0; r < it.repeat; ++r) {
            if (!values_left()) return false;
            edit(it);
          }
      }
    }
    return true;
  }

  void edit(const EditItem& it) {
    const FmtArg& a = args_[arg_];
    std::size_t k = elem_;
    // The position advances before the value is edited: for a span of 3 floats elem_ goes to 1,
    // then 2, then wraps to 0 with arg_ moved on.
    if (++elem_ >= a.count()) {
      ++arg_;
      elem_ = 0;
    }
    field_.clear();
    switch (it.kind) {
      case EditItem::Kind::Int:
        if (!a.is_int()) fail("I descriptor given a non-integer value");
        edit_int(field_, a.int_at(k), it.w);
        break;
      case EditItem::Kind::Alpha:
        if (a.kind() != FmtArg::Kind::Text) fail("A descriptor given a non-text value");
        edit_alpha(field_, a.text(), it.w);
        break;
      default:
        if (!a.is_real()) fail("real descriptor given a non-real value");
        if (it.kind == EditItem::Kind::Fixed)
          edit_fixed(field_, a.real_at(k), it.w, it.d);
        else if (it.kind == EditItem::Kind::Exp)
          edit_exp(field_, a.real_at(k), it.w, it.d, scale_);
        else
          edit_gen(field_, a.real_at(k), it.w, it.d, scale_);
    }
    put(field_);
  }

  void put(std::string_view text) {
    // Pads with blanks when a skip or a tab left the column beyond the end of the record.
    if (rec_.size() < col_) rec_.resize(col_, ' ');
    for (char c : text) {
      if (col_ < rec_.size())
        rec_[col_] = c;
      else
        rec_.push_back(c);
      ++col_;
    }
  }

  void end_record() {
    os_ << rec_ << '\n';
    rec_.clear();
    col_ = 0;
  }

  const Format& f_;
  std::span<const FmtArg> args_;
  std::string& rec_;
  std::ostream& os_;
  std::string field_;
  std::size_t arg_ = 0;
  std::size_t elem_ = 0;
  std::size_t col_ = 0;
  int scale_ = 0;
};

}  // namespace

void Printer::write_args(const Format& f, std::span<const FmtArg> args) {
  if (os_ == nullptr) return;
  // rec_ belongs to the Printer, so its buffer is reused from one statement to the next; run
  // clears it first.
  Statement(f, args, rec_, *os_).run();
  check();
}

void Printer::line(std::string_view text) {
  if (os_ == nullptr) return;
  *os_ << text << '\n';
  check();
}

void Printer::flush() {
  if (os_ == nullptr) return;
  os_->flush();
  check();
}

void Printer::check() {
  if (flush_each_ && os_->good()) os_->flush();
  if (os_->good()) return;
  int err = errno;
  // A FileBuf reports its own error code, which takes the place of errno in the message.
  if (const auto* fb = dynamic_cast<const FileBuf*>(os_->rdbuf()); fb != nullptr) err = fb->error();
  throw OutputError(label_, "written", err);
}

}  // namespace velmo

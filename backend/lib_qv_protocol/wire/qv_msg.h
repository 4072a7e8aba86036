#pragma once
// Protocol messages: a type byte, a header record and a sequence of records.
// The class of a message follows its type byte, so services dispatch on it
// with the acyclic visitor (visitor.h).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/wire/field_storage.h"
#include "lib_qv_protocol/wire/field_value.h"
#include "lib_qv_protocol/wire/msg_field.h"
#include "lib_qv_protocol/wire/record_list.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace qv {

// The type byte of a message (only the low byte travels; any value is kept).
enum MessageType : int {
  MT_DATA_FIRST = 11,  // first reply of several
  MT_DATA_LAST = 12,   // last reply of several
  MT_DATA_MORE = 13,   // neither first nor last
  MT_DATA_ONLY = 14,   // first and last: the single reply
  MT_SUBSCRIBE = 20,
  MT_UNSUBSCRIBE = 21,
  MT_SELECT = 23,
  MT_UPDATE = 24,  // update, insert and delete statements
  MT_ACK_YES = 40,
  MT_ACK_NO = 41,
  MT_CONTROL = 42,
  MT_NONE = 255,  // a message not yet typed
};

class QVMsg;
using QVMsgPtr = std::shared_ptr<QVMsg>;

class QVMsg : public BaseVisitable<void, IgnoreUnknownVisit> {
 public:
  class MalformatedMsg : public ProtocolError {
   public:
    MalformatedMsg() : ProtocolError("message is corrupted") {}
  };

  // One record: an ordered list of fields and a kind (0 new, 1 partial
  // update, 2 removal). The same id may occur more than once; lookups take
  // the first. The fields hold their values in the record's one block.
  class Record {
   public:
    class FieldNotFound : public ProtocolError {
     public:
      explicit FieldNotFound(int id);
      int id() const noexcept { return id_; }

     private:
      int id_;
    };

    using Fields = std::vector<RecordField, wire_detail::BlockAllocator<RecordField>>;
    using iterator = Fields::iterator;
    using const_iterator = Fields::const_iterator;

    Record() = default;
    explicit Record(int kind) : kind_(kind) {}

    int kind() const noexcept { return kind_; }
    void set_kind(int kind) noexcept { kind_ = kind; }

    const Fields& fields() const noexcept { return fields_; }
    Fields& fields() noexcept { return fields_; }
    bool empty() const noexcept { return fields_.empty(); }
    std::size_t size() const noexcept { return fields_.size(); }
    const_iterator begin() const noexcept { return fields_.begin(); }
    const_iterator end() const noexcept { return fields_.end(); }
    iterator begin() noexcept { return fields_.begin(); }
    iterator end() noexcept { return fields_.end(); }

    // The first field with the id, or end().
    const_iterator find(int id) const noexcept;
    iterator find(int id) noexcept;

    // The first such field's value; FieldNotFound when there is none.
    const FieldValue& get(int id) const;

    // A new field of the id's wire class in the field factory (id 255 for
    // an id it does not know), holding `value`, appended.
    Record& add(int id, FieldValue value);
    // Sets the first field with the id, or adds one when there is none.
    Record& set(int id, FieldValue value);
    void push_back(RecordField field) { fields_.push_back(std::move(field)); }

    // Exchanges fields and kind.
    void swap(Record& other) noexcept;

   private:
    Fields fields_;
    int kind_ = 0;
  };

  using Records = wire_detail::RecordList<Record>;

  QVMsg() = default;
  // A copy holds fields of its own.
  QVMsg(const QVMsg&) = default;
  QVMsg& operator=(const QVMsg&) = default;
  ~QVMsg() override = default;

  MessageType type() const noexcept { return type_; }
  void set_type(MessageType type) noexcept { type_ = type; }

  // Header fields; the header's kind is 0 and never travels.
  const Record& header() const noexcept { return header_; }
  Record& header() noexcept { return header_; }

  // Records in wire order.
  const Records& records() const noexcept { return records_; }
  Records& records() noexcept { return records_; }

  // Appends an empty record of the kind and returns it (references to
  // earlier records stay valid).
  Record& add_record(int kind);

  // Exchanges records, header and type with another message.
  void swap(QVMsg& other) noexcept;

  // Calls the visitor's Visitor<C> of the message's exact class C, if it has
  // one. A plain QVMsg, QVMarketMsg, QVQueryMsg or QVUnknownMsg calls nothing.
  void accept(BaseVisitor& visitor) override;

  // Header accessors. Getters throw Record::FieldNotFound when the field is
  // missing and std::bad_variant_access when it holds another alternative;
  // 32-bit getters return the low 32 bits of the stored integer.
  Market get_market() const;  // header field 9
  void set_market(int market);
  int get_domain() const;  // header field 14
  void set_domain(int domain);
  long long get_query_id() const;  // header field 201
  void set_query_id(long long id);

  // Field 11 (text) / field 200 (statement XML) of the only record. Getters
  // throw MalformatedMsg unless the message has exactly one record; setters
  // append a kind-0 record when there is none and set the last record.
  const std::string& get_text() const;
  void set_text(std::string text);
  const std::string& get_content() const;
  void set_content(std::string content);

  // Appends the frame of `msg` to `out`. Throws MalformatedMsg (leaving `out`
  // as it was) for a record kind other than 0, 1 or 2, and the numeric
  // conversion errors for a number that cannot be written.
  static void write(const QVMsg& msg, std::string& out);

  // A new message of the class the type byte selects, or an empty pointer
  // when `frame` is empty or not exactly one complete frame. A failure is
  // reported on stderr and to the "qv.protocol" logger by type and length
  // only (frames may carry credentials).
  static QVMsgPtr parse(std::string_view frame);

  // Appends the readable form, e.g. Type:42{10:1,}{[0.11:bye,]}, to `out`.
  // Credentials (user id, password fields, the literals of a statement that
  // names one of them) show as "***".
  static void dump(const QVMsg& msg, std::string& out);

 protected:
  explicit QVMsg(MessageType type) noexcept : type_(type) {}

 private:
  const Record& only_record() const;
  Record& last_record_for_set();

  MessageType type_ = MT_NONE;
  Record header_;
  Records records_;
};

// Messages that belong to a market.
class QVMarketMsg : public QVMsg {
 public:
  QVMarketMsg() = default;

 protected:
  using QVMsg::QVMsg;
};

// The query messages: market (9), domain (14) and query id (201) in the
// header, the statement XML in field 200 of one kind-0 record.
class QVQueryMsg : public QVMarketMsg {
 public:
  QVQueryMsg() = default;

 protected:
  using QVMarketMsg::QVMarketMsg;
};

class QVSelectMsg : public QVQueryMsg {
 public:
  QVSelectMsg() noexcept : QVQueryMsg(MT_SELECT) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

class QVSubscribeMsg : public QVQueryMsg {
 public:
  QVSubscribeMsg() noexcept : QVQueryMsg(MT_SUBSCRIBE) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

class QVUnsubscribeMsg : public QVQueryMsg {
 public:
  QVUnsubscribeMsg() noexcept : QVQueryMsg(MT_UNSUBSCRIBE) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

// Update, insert and delete statements alike; the statement XML's root
// element tells them apart.
class QVUpdateMsg : public QVQueryMsg {
 public:
  QVUpdateMsg() noexcept : QVQueryMsg(MT_UPDATE) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

// A data reply: types 11 (first), 12 (last), 13 (neither) and 14 (both).
// Types 12 and 14 end their query.
class QVDataMsg : public QVMarketMsg {
 public:
  QVDataMsg(bool first, bool last) noexcept;
  bool is_first() const noexcept { return type() == MT_DATA_FIRST || type() == MT_DATA_ONLY; }
  bool is_last() const noexcept { return type() == MT_DATA_LAST || type() == MT_DATA_ONLY; }
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

class QVAckYesMsg : public QVMarketMsg {
 public:
  QVAckYesMsg() noexcept : QVMarketMsg(MT_ACK_YES) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

class QVAckNoMsg : public QVMarketMsg {
 public:
  QVAckNoMsg() noexcept : QVMarketMsg(MT_ACK_NO) {}
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

// A control message: its code in header field 10, a text in field 11 of its
// one record.
class QVControlMsg : public QVMsg {
 public:
  explicit QVControlMsg(int code);
  int get_code() const;
  void set_code(int code);
  void accept(BaseVisitor& visitor) override { accept_impl(*this, visitor); }
};

// A message whose type byte is not one of the above; keeps type and content.
class QVUnknownMsg : public QVMsg {
 public:
  explicit QVUnknownMsg(MessageType type) noexcept : QVMsg(type) {}
};

}  // namespace qv

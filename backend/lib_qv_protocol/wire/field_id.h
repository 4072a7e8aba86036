#pragma once
// Field ids of the market-data protocol.

namespace qv {

// A record or header field id. Any id 0..255 can travel; the field dictionary
// (field_dictionary.h) names the known ones and the field factory
// (msg_field_factory.h) gives their wire class.
enum FieldID : int {};

// The ids the message layer itself reads or writes, with their dictionary names.
namespace field {
inline constexpr FieldID MarketID{9};
inline constexpr FieldID CommandID{10};
inline constexpr FieldID Text{11};
inline constexpr FieldID DomainType{14};
inline constexpr FieldID QueryStatment{200};
inline constexpr FieldID QueryID{201};
inline constexpr FieldID UserID{209};
inline constexpr FieldID ID{210};
inline constexpr FieldID Password{211};
inline constexpr FieldID Password_Salt{214};
inline constexpr FieldID Password_MD5_Pbkdf2{216};
}  // namespace field

}  // namespace qv

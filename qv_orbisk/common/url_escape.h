// Percent-escaping of values for a URL query or a form body.
//
// `url_escape` escapes every byte of the text that is not plain ASCII, so text in
// any language travels as the percent-encoded bytes of its UTF-8 form, and
// `url_unescape` decodes every "%XX": unescaping an escaped text gives it back
// exactly. For ASCII text the server sees the same bytes as it always has.
#pragma once

#include <string>
#include <string_view>

// Characters escaped always: space, the double quote, <>#{}|\^~[] and the back quote.
inline constexpr std::string_view url_unsafe_characters = " \"<>#{}|\\^~[]`";
// Characters escaped when reserved characters are asked to be.
inline constexpr std::string_view url_reserved_characters = "$&+,./:;=?@-_!*()'";

// Escapes "%", the unsafe characters, the reserved ones when `escape_reserved` is
// set, control characters, DEL and every byte from 0x80 as "%" and two upper-case
// hexadecimal digits. Bytes are escaped as they are, so text that is not valid
// UTF-8 also survives the round trip.
std::string url_escape(std::string_view text, bool escape_reserved);

// Turns every "%" followed by two hexadecimal digits into that byte; any other
// "%" stays as it is.
std::string url_unescape(std::string_view text);

// Whether `url` may be handed to the system browser: an http or https address
// (scheme in any letter case) with a host, holding no blank, control
// character or DEL, so that it is one unambiguous argument.
bool is_web_address(const std::string& url);

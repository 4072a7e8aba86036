// Every page the program opens from the web portal is reached through the
// portal's one redirect page: the program names the page by a type name and,
// where the page concerns one instrument or article, an id.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "qv_orbisk/common/url_escape.h"

// The redirect types by id, filled once before main() and only read after.
const std::map<int, std::string>& redirect_type_table();

// The portal address the program uses when the profile holds none (or one
// that is not an http or https address). A setting of the deployment; the
// built-in value serves until it is set.
void set_default_site_url(std::string url);
std::string default_site_url();

// The portal address: "Connection"/"SetUrlAddress" of the profile when it is
// an http or https address, else the default (with a log line when a stored
// value was refused). The default also serves before the settings exist.
std::string get_site_url();

// The redirect link: site address, "/home/redirect.html?&type=", the type's
// name (empty for an unknown type), then "&id=" and the id when one is given
// (percent-encoded, so that "&", "#" or blanks in it cannot break the query;
// letters, digits and "-._" stay as they are), then "&platform=orbisk" when
// asked for.
std::string build_redirect_url(int type, const std::optional<std::string>& id, bool platform);

// Whether `url` may be handed to the system browser: is_web_address of
// qv_orbisk/common/url_escape.h.

/*
 * Answers the screener's HTTP requests from memory: login, configuration texts, screens with
 * polled results, and stored templates. Handle takes a request through fixed stages: base path,
 * delays, planned failures, login, token check, then reads and writes. A screen's result is
 * settled when it is submitted and kept under a queue number, which query requests then poll. One
 * mutex guards the state that Handle and the setters share, so a test may change it while the
 * service runs. ScreenerStandIn keeps that state across Stop and Start.
 */
#include "peers/web_service/screener_endpoints.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace peers {

namespace {

// Lower-casing makes passwords case-insensitive: "AbC" and "abc" give one digest. The result is 32
// lower-case hex digits, and the login compares it exactly, so a digest sent in upper case is
// refused.
std::string Md5Hex(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The first pair of that name wins. An absent field and an empty one both return an empty string;
// `present` tells them apart.
std::string Field(const std::vector<std::pair<std::string, std::string>>& form,
                  std::string_view name, bool* present = nullptr) {
  for (const auto& [key, value] : form)
    if (key == name) {
      if (present) *present = true;
      return value;
    }
  if (present) *present = false;
  return {};
}

std::string QueryField(std::string_view target, std::string_view name) {
  const auto question = target.find('?');
  if (question == target.npos) return {};
  return Field(DecodeForm(target.substr(question + 1)), name);
}

// Leaves the reply's headers and delay as they are, so a delay set earlier in Handle survives.
void Json(WebService::Reply& reply, unsigned status, std::string body) {
  reply.status = status;
  reply.body = std::move(body);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DecodeForm(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const auto amp = body.find('&');
    const auto pair = body.substr(0, amp);
    if (!pair.empty()) {
      // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value. The
      // first '=' divides the pair: "a=b=c" gives a with "b=c".
      const auto eq = pair.find('=');
      fields.emplace_back(DecodeQueryValue(pair.substr(0, eq)),
                          eq == pair.npos ? std::string() : DecodeQueryValue(pair.substr(eq + 1)));
    }
    // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing and read the last
    // pair again.
    if (amp == body.npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

ScreenerEndpoints::ScreenerEndpoints() {
  // Keys are paths below kBasePath without the query, since Handle cuts that off before the
  // lookup.
  config_["/screener/groups"] =
      R"({"fa":{"key":"fa","title":"Fundamental","content":[{"key":"val","title":"Valuation","criteria":["faPE"]}]},)"
      R"("ta":{"key":"ta","title":"Technical","content":[{"key":"ma","title":"Averages","criteria":["taMaCross"]}]},)"
      R"("price":{"key":"price","title":"Price","content":[]},)"
      R"("consensus_estimates":{"key":"ce","title":"Estimates","content":[]}})";
  config_["/screener/config"] =
      R"({"faPE":{"title":"PE Ratio","form_tmpl":"tmpl_times_for_years","validation":["positiveFloat"]},)"
      R"("taMaCross":{"title":"MA Cross","form_tmpl":"tmpl_ta_ma_cross_above"}})";
  config_["/screener/templates/predefined"] =
      R"({"value":{"id":1,"title":"Value stocks","criteria":[[{"key":"faPE","operator":"LTEQ","val":"10","year":"1"}]]}})";
  config_["/screener/templates/portfolio_series"] = "{}";
  config_["/screener/categories/sgx"] = R"([["Sectors",[["Banks","B1"],["Property","P1"]]]])";
  config_["/screener/categories/bursa"] = R"([["Sectors",[["Plantation","PL"]]]])";
}

ScreenerStandIn::ScreenerStandIn() {
  options_.handler = endpoints.Handler();
  Start();
  // Recording the port of the first start makes a later Start ask for the same one, so url_ stays
  // right.
  options_.port = web_->Port();
  url_ = web_->BaseUrl() + ScreenerEndpoints::kBasePath;
}

void ScreenerStandIn::Start() {
  if (!web_) web_ = std::make_unique<WebService>(options_);
}

WebService::Handler ScreenerEndpoints::Handler() {
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    return Handle(request, reply);
  };
}

void ScreenerEndpoints::AddUser(const std::string& name, const std::string& password) {
  std::lock_guard lock(mutex_);
  users_[name] = password;
}

void ScreenerEndpoints::ExpireTokens() {
  std::lock_guard lock(mutex_);
  // tokenSerial_ runs on, so a token issued after this differs from the expired ones.
  validTokens_.clear();
}

void ScreenerEndpoints::FailNext(const std::string& pathPrefix, unsigned status, int count) {
  std::lock_guard lock(mutex_);
  // Entries are used in the order added; a used-up one stays with count 0 and is passed over. They
  // apply before the login and the token check, so a login can be made to fail as well.
  failures_.push_back({pathPrefix, {status, count}});
}

void ScreenerEndpoints::SetDelay(const std::string& pathPrefix, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  // Entries accumulate, and where several prefixes match Handle takes the longest delay, so a
  // later shorter one does not replace it.
  delays_.emplace_back(pathPrefix, delay);
}

void ScreenerEndpoints::SetConfigReply(const std::string& path, std::string json) {
  std::lock_guard lock(mutex_);
  config_[path] = std::move(json);
}

void ScreenerEndpoints::AddResultCounter(const std::string& code, double price, bool index) {
  std::lock_guard lock(mutex_);
  const auto suffix = [](const std::string& c) {
    const auto dot = c.rfind('.');
    return dot == std::string::npos ? std::string() : c.substr(dot);
  };
  // The first counter fixes the market by its suffix, from the last dot on; after "STI.SI" a code
  // ending in ".KL" is silently dropped.
  if (!counters_.empty() && suffix(code) != firstSuffix_) return;
  if (counters_.empty()) firstSuffix_ = suffix(code);
  counters_.push_back(screen_counter(code, price, index));
}

void ScreenerEndpoints::SetScreenResult(std::string json) {
  std::lock_guard lock(mutex_);
  // Stays on from here: later screens skip parsing the XML and return this text, which is pasted
  // into the reply and so has to be valid JSON.
  fixedResult_ = true;
  screenResult_ = std::move(json);
}

void ScreenerEndpoints::SetPollsBeforeResult(int polls) {
  std::lock_guard lock(mutex_);
  // With 2 the first query is answered incomplete and the second complete; 0 and 1 both complete
  // at once. Screens already waiting follow the new number too.
  pollsBeforeResult_ = polls;
}

std::vector<ScreenerEndpoints::Template> ScreenerEndpoints::Templates() const {
  std::lock_guard lock(mutex_);
  return templates_;
}

int ScreenerEndpoints::LoginCount() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

int ScreenerEndpoints::ScreenCount() const {
  std::lock_guard lock(mutex_);
  // Counts screens that got a queue number, not those refused for missing or unreadable criteria.
  return screenSerial_;
}

bool ScreenerEndpoints::Handle(const WebService::Request& request, WebService::Reply& reply) {
  std::string_view target = request.target;
  if (!target.starts_with(kBasePath)) return false;
  target.remove_prefix(std::string_view(kBasePath).size());
  const std::string path(target.substr(0, target.find('?')));
  const auto form = DecodeForm(request.body);

  std::lock_guard lock(mutex_);
  for (const auto& [prefix, delay] : delays_)
    if (path.starts_with(prefix)) reply.delay = std::max(reply.delay, delay);
  for (auto& [prefix, failure] : failures_) {
    if (failure.second > 0 && path.starts_with(prefix)) {
      --failure.second;
      Json(reply, failure.first, R"({"success":false})");
      return true;
    }
  }

  if (path == "/user/login.json" && request.method == "POST") {
    ++logins_;
    const auto user = users_.find(Field(form, "username"));
    if (user == users_.end() || Md5Hex(user->second) != Field(form, "password") ||
        Field(form, "service") != "qv-orbisk") {
      Json(reply, 401, R"({"success":false})");
      return true;
    }
    const std::string token = "token-" + std::to_string(++tokenSerial_);
    validTokens_.push_back(token);
    reply.headers.emplace_back("Authorization", token);
    Json(reply, 200, R"({"success":true})");
    return true;
  }

  // The header has to equal the token itself, with no scheme word before it.
  const std::string token = request.Header("Authorization");
  if (std::find(validTokens_.begin(), validTokens_.end(), token) == validTokens_.end()) {
    Json(reply, 401, R"({"success":false,"message":"token refused"})");
    return true;
  }

  if (request.method == "GET") {
    if (path == "/screener/templates") {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const auto& t : templates_) {
        auto criteria = nlohmann::ordered_json::parse(t.criteria, nullptr, false);
        // Criteria are stored unchecked; text that is not JSON is listed as an empty array.
        if (criteria.is_discarded()) criteria = nlohmann::ordered_json::array();
        list.push_back({{"id", t.id}, {"name", t.name}, {"criteria", criteria}});
      }
      // Replacing bad UTF-8 keeps dump from throwing on a name with invalid bytes.
      Json(reply, 200, list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
      return true;
    }
    if (path == "/screener/query") {
      const auto screen = screens_.find(QueryField(request.target, "queue_num"));
      if (screen == screens_.end()) {
        Json(reply, 404, R"({"success":false})");
      } else if (++screen->second.polls < pollsBeforeResult_) {
        Json(reply, 200, R"({"complete":false,"success":true})");
      } else {
        Json(reply, 200,
             R"({"complete":true,"success":true,"results":)" + screen->second.result + "}");
      }
      return true;
    }
    const auto config = config_.find(path);
    if (config != config_.end()) {
      Json(reply, 200, config->second);
      return true;
    }
    Json(reply, 404, R"({"success":false})");
    return true;
  }

  if (path == "/screener/screen" && request.method == "POST") {
    if (Field(form, "xml").empty() || Field(form, "market").empty()) {
      // A refused screen is answered with HTTP 200 and the error in the body.
      Json(reply, 200, R"({"message":"missing criteria","status_code":400})");
      return true;
    }
    std::string result = screenResult_;
    if (!fixedResult_) {
      const std::optional<ScreenCondition> criteria = parse_screen_xml(Field(form, "xml"));
      if (!criteria) {
        Json(reply, 200, R"({"message":"criteria not understood","status_code":400})");
        return true;
      }
      nlohmann::ordered_json rows = nlohmann::ordered_json::array();
      for (const ScreenCounter& counter : counters_) {
        if (!screen_matches(*criteria, counter)) continue;
        nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
        for (const auto& [name, value] : counter.figures) {
          char text[32];
          // Ten significant digits hide the rounding noise of the figures: 4.300000000000001 is
          // sent as "4.3".
          std::snprintf(text, sizeof text, "%.10g", value);
          attributes[name] = {{"value_f", text}};
        }
        rows.push_back({{"counter", counter.code}, {"attributes", attributes}});
      }
      result = rows.dump();
    }
    const std::string queue = std::to_string(++screenSerial_);
    screens_[queue] = {0, std::move(result)};
    Json(reply, 200, R"({"queue_num":")" + queue + R"("})");
    return true;
  }

  constexpr std::string_view kTemplates = "/screener/templates/";
  if (!path.starts_with(kTemplates)) {
    Json(reply, 404, R"({"success":false})");
    return true;
  }
  const std::string rest = path.substr(kTemplates.size());
  if (rest == "create" && request.method == "POST") {
    // The serial is raised before use, so the first id is 101.
    templates_.push_back({++templateSerial_, Field(form, "name"), Field(form, "criteria")});
    Json(reply, 200, R"({"success":true,"id":)" + std::to_string(templateSerial_) + "}");
    return true;
  }
  if (rest == "reorder" && request.method == "POST") {
    std::vector<Template> ordered;
    for (const auto& [key, value] : form) {
      if (key != "ordered_list[]") continue;
      const auto found = std::find_if(templates_.begin(), templates_.end(), [&](const Template& t) {
        return std::to_string(t.id) == value;
      });
      if (found != templates_.end()) ordered.push_back(*found);
    }
    // Unknown ids were skipped above, so a list that comes out short fails here with the stored
    // order untouched: naming 103 and 101 out of 101, 102 and 103 gives 400.
    if (ordered.size() != templates_.size()) {
      Json(reply, 400, R"({"success":false})");
      return true;
    }
    templates_ = std::move(ordered);
    Json(reply, 200, R"({"success":true})");
    return true;
  }
  const auto found = std::find_if(templates_.begin(), templates_.end(),
                                  [&](const Template& t) { return std::to_string(t.id) == rest; });
  // The form has to repeat the id of the path, for DELETE too.
  if (found == templates_.end() || Field(form, "id") != rest) {
    Json(reply, 404, R"({"success":false})");
    return true;
  }
  if (request.method == "DELETE") {
    templates_.erase(found);
  } else if (request.method == "POST") {
    // An absent field keeps the old text, while one sent empty clears it.
    bool hasName = false;
    bool hasCriteria = false;
    const std::string name = Field(form, "name", &hasName);
    const std::string criteria = Field(form, "criteria", &hasCriteria);
    if (hasName) found->name = name;
    if (hasCriteria) found->criteria = criteria;
  } else {
    Json(reply, 405, R"({"success":false})");
    return true;
  }
  Json(reply, 200, R"({"success":true})");
  return true;
}

}  // namespace peers

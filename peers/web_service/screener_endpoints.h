#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/web_service/screen_criteria.h"
#include "peers/web_service/web_service.h"

namespace peers {

// The screener part of the web-service stand-in, under "/web_services/v3":
//   POST   /user/login.json           form username, password (hex MD5 of the
//                                    lower-cased password), service=qv-orbisk;
//                                    200 with the token in "Authorization", else 401
//   GET    /screener/groups|config?version=v4, /screener/templates/predefined,
//          /screener/templates/portfolio_series, /screener/categories/<market>
//                                    the configured texts
//   GET    /screener/templates?version=v4   the user's templates (JSON array)
//   POST   /screener/templates/create       form name, criteria
//   POST   /screener/templates/reorder      form ordered_list[] (ids, new order)
//   POST   /screener/templates/<id>         form id, name?, criteria?
//   DELETE /screener/templates/<id>
//   POST   /screener/screen                 form xml, market -> {"queue_num":...}
//   GET    /screener/query?queue_num=&market=  {"complete":false} until the
//                                    screen has been polled PollsBeforeResult
//                                    times, then the result: the counters
//                                    that meet the screen's criteria
//                                    (screen_criteria.h) with their figures
// Every request but the login needs "Authorization" with a token that is still
// valid, else 401. Tests make tokens stale, make paths fail or answer slowly.
class ScreenerEndpoints {
 public:
  static constexpr const char* kBasePath = "/web_services/v3";

  struct Template {
    int id = 0;
    std::string name;
    std::string criteria;  // JSON text as stored
  };

  ScreenerEndpoints();

  // The handler to give WebService::Options; it refers to this object.
  WebService::Handler Handler();

  void AddUser(const std::string& name, const std::string& password);
  // Tokens issued so far are refused from now on.
  void ExpireTokens();
  // The next `count` requests whose path (below the base) starts with the
  // prefix are answered with the status.
  void FailNext(const std::string& pathPrefix, unsigned status, int count);
  // Requests whose path starts with the prefix wait this long before answering.
  void SetDelay(const std::string& pathPrefix, std::chrono::milliseconds delay);
  // The reply of a configuration path ("/screener/groups", ...).
  void SetConfigReply(const std::string& path, std::string json);
  // The "results" array of every screen from now on, whatever its criteria.
  void SetScreenResult(std::string json);
  // Adds a counter that screens look at (the live market's codes, all of
  // the first code's market), with figures of its own (screen_counter).
  void AddResultCounter(const std::string& code, double price, bool index = false);
  void SetPollsBeforeResult(int polls);

  std::vector<Template> Templates() const;
  int LoginCount() const;
  int ScreenCount() const;  // screens submitted

 private:
  bool Handle(const WebService::Request& request, WebService::Reply& reply);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> users_;  // name -> password
  std::vector<std::string> validTokens_;
  int tokenSerial_ = 0;
  int logins_ = 0;
  std::vector<std::pair<std::string, std::pair<unsigned, int>>> failures_;
  std::vector<std::pair<std::string, std::chrono::milliseconds>> delays_;
  std::map<std::string, std::string> config_;
  std::string screenResult_ = "[]";
  bool fixedResult_ = false;  // SetScreenResult was called
  std::vector<ScreenCounter> counters_;
  std::string firstSuffix_;
  int pollsBeforeResult_ = 2;
  struct Screen {
    int polls = 0;
    std::string result;  // the "results" array
  };
  std::map<std::string, Screen> screens_;  // by queue number
  int screenSerial_ = 0;
  std::vector<Template> templates_;
  int templateSerial_ = 100;
};

// The screener stand-in at one address that a test stops and starts again:
// a service that goes away and comes back. It listens from the start.
class ScreenerStandIn {
 public:
  ScreenerStandIn();
  // The client's base address: the stand-in's, with kBasePath.
  const std::string& ServiceUrl() const { return url_; }
  // Nothing listens at the address until Start.
  void Stop() { web_.reset(); }
  void Start();
  // Null while stopped.
  WebService* Web() const { return web_.get(); }

  ScreenerEndpoints endpoints;

 private:
  WebService::Options options_;
  std::unique_ptr<WebService> web_;
  std::string url_;
};

// The fields of a form body ("a=1&b=2"), decoded, in order.
std::vector<std::pair<std::string, std::string>> DecodeForm(std::string_view body);

}  // namespace peers

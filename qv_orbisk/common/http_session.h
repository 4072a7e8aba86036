#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

// The program's one HTTP client: every web request the terminal makes on its
// own behalf goes through a session. A session remembers request headers and
// time-outs for all its requests, and every request reports its outcome in one
// convention:
//   1                the server answered 200; the output text holds the reply
//   another status   the server answered with it; the output text is untouched
//   12000 and up     the request failed on the way (name, connection, time-out,
//                    certificate...)
//   -20              no request could be made, or the reply was refused (larger
//                    than the session's bound)
//   -21              the request went out but no status came back (or no HTTP)
// For every failure the error text, when asked for, says why.
// Requests block the calling thread. A session is used by one thread at a time.
class CHttpSession {
 public:
  // The options a caller may set before a request (values in milliseconds).
  enum Option : int {
    INTERNET_OPTION_CONNECT_TIMEOUT = 2,
    INTERNET_OPTION_CONNECT_RETRIES = 3,
    INTERNET_OPTION_SEND_TIMEOUT = 5,
    INTERNET_OPTION_RECEIVE_TIMEOUT = 6,
    INTERNET_OPTION_DATA_SEND_TIMEOUT = 7,
    INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8,
  };

  // The request verbs of Post.
  enum Verb : int {
    HTTP_VERB_POST = 0,
    HTTP_VERB_GET = 1,
    HTTP_VERB_HEAD = 2,
    HTTP_VERB_PUT = 3,
    HTTP_VERB_OPTIONS = 4,
    HTTP_VERB_DELETE = 5,
  };

  // Which reply header Post returns instead of the body.
  enum QueryInfo : int {
    HTTP_QUERY_NONE = 0,
    HTTP_QUERY_CONTENT_TYPE = 1,
    HTTP_QUERY_CONTENT_LENGTH = 5,
    HTTP_QUERY_DATE = 9,
    HTTP_QUERY_LAST_MODIFIED = 11,
    HTTP_QUERY_STATUS_CODE = 19,
    HTTP_QUERY_STATUS_TEXT = 20,
    HTTP_QUERY_RAW_HEADERS_CRLF = 22,
    HTTP_QUERY_LOCATION = 33,
    HTTP_QUERY_SET_COOKIE = 43,
  };

  static constexpr int kSuccess = 1;
  static constexpr int kNoRequest = -20;
  static constexpr int kNoStatus = -21;

  // Failure numbers (the 12000 family the callers know).
  static constexpr int ERROR_INTERNET_INTERNAL_ERROR = 12004;
  static constexpr int ERROR_INTERNET_TIMEOUT = 12002;
  static constexpr int ERROR_INTERNET_OPERATION_CANCELLED = 12017;
  static constexpr int ERROR_INTERNET_INVALID_URL = 12005;
  static constexpr int ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
  static constexpr int ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
  static constexpr int ERROR_INTERNET_CANNOT_CONNECT = 12029;
  static constexpr int ERROR_INTERNET_CONNECTION_ABORTED = 12030;
  static constexpr int ERROR_INTERNET_INVALID_CA = 12045;
  static constexpr int ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;

  // The build number in the user agent of redirect links.
  static constexpr int kBuildNumber = 858;

  // The agent name is the default user agent; empty gives the product name.
  explicit CHttpSession(std::string agent = {});
  virtual ~CHttpSession() = default;

  void SetOption(Option option, unsigned long value);
  // Sets the connect, send, receive, data-send and data-receive time-outs.
  void SetTimeouts(unsigned long milliseconds);
  unsigned long GetOption(Option option) const;
  // The longest a whole request may take, whatever moves (a server that
  // trickles a byte now and then never trips the idle time-outs); zero sets
  // no such limit. A session starts with the default limit, the setting for
  // every session made afterwards.
  static constexpr std::chrono::milliseconds kDefaultRequestTimeLimit{120'000};
  void SetRequestTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  // A reply body larger than this is refused. A session starts with the
  // default, which holds a template, a chart's history or an announcement
  // many times over; a caller that fetches larger files sets its own (0: the
  // HTTP client's own bound).
  static constexpr std::size_t kDefaultMaxBodyBytes = 16u << 20;
  void SetMaxBodyBytes(std::size_t bytes) { maxBody_ = bytes; }
  // Asked while a request runs (at least once a second); true gives it up at
  // once with ERROR_INTERNET_OPERATION_CANCELLED. Empty: never.
  void SetCancel(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  static void SetDefaultRequestTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds GetDefaultRequestTimeLimit();

  // A CA file trusted besides the system's certificates, for this session or
  // (the setting) for every session made afterwards. Checks stay on either way.
  void SetCaFile(std::filesystem::path file) { caFile_ = std::move(file); }
  static void SetDefaultCaFile(std::filesystem::path file);
  static std::filesystem::path GetDefaultCaFile();

  // Header names are compared without regard to letter case, as HTTP does:
  // "x-token" replaces a stored "X-Token", name and value.
  void SetRequestHeader(const std::string& name, const std::string& value);
  void ClearRequestHeaders();
  // "Name: value" CR LF per stored header, in name order (letter case
  // ignored); empty when none.
  std::string GetRequestHeaderBlock() const;

  int Get(const std::string& url, std::string& body, std::string* error = nullptr);
  // Sends the form text unchanged (callers encode it) with the verb; on 200
  // the reply is the body, or the reply header chosen by infoLevel when it is
  // not HTTP_QUERY_NONE.
  int Post(const std::string& url, const std::string& form, std::string& reply, int infoLevel = 0,
           std::string* error = nullptr, int verb = HTTP_VERB_POST);

 private:
  // Orders header names by their ASCII letters without regard to case.
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  int Request(const char* method, const std::string& url, const std::string* form,
              std::string& output, int infoLevel, std::string* error);

  std::string agent_;
  std::map<std::string, std::string, NameLess> headers_;
  std::map<int, unsigned long> options_;
  std::filesystem::path caFile_;
  std::chrono::milliseconds timeLimit_;
  std::size_t maxBody_ = kDefaultMaxBodyBytes;
  std::function<bool()> cancelled_;
};

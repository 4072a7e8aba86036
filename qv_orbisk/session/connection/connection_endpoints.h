#pragma once
// The market-data server endpoints and the login: which host each server
// name uses, connecting (with the login page when the login is not known),
// the credential check and the account record, and the trading date.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"

namespace data_module {
class WinDataSource;
}
namespace kit {
class PropExchange;
}

inline constexpr const char* kSIServerName = "SIServer";
inline constexpr const char* kMYServerName = "MYServer";
inline constexpr const char* kUnknownServerName = "Unknown";

// The "Connection" settings of the endpoints. The default hosts are used when
// a server's address setting is empty; one is drawn at random for every
// connect pass, from an engine tests seed.
class ConnectionSettings {
 public:
  static constexpr int kDefaultPort = 3090;

  static ConnectionSettings& instance();

  static constexpr int kDefaultFrameTimeLimit = 30;         // seconds
  static constexpr int kDefaultHttpRequestTimeLimit = 120;  // seconds
  static constexpr int kDefaultStartupStepTimeLimit = 30;   // seconds
  static constexpr int kDefaultDataSilenceLimit = 30;       // seconds
  static constexpr int kDefaultMarketOpen = 900;            // hhmm, the market's time
  static constexpr int kDefaultMarketClose = 1700;

  // Loads or stores "SetPumpAddress", "SetMYPumpAddress", "SetPumpPort",
  // "SetMYPumpPort", "KeepConnection", the default host lists
  // "DefaultPumpHosts", "DefaultMYPumpHosts" (comma-separated; 127.0.0.1),
  // and the limits "FrameTimeLimit" (how long a frame of the data server may
  // take to arrive whole) and "HttpRequestTimeLimit" (how long a whole web
  // request may take; made every web session's default), in seconds,
  // "StartupStepTimeLimit" (how long one start-up step may wait for the data
  // server before the user is asked to retry or quit) and "DataSilenceLimit"
  // (how long no data may arrive during market hours before the status line
  // says since when the prices stand still), in seconds, and the market hours
  // "MarketOpenTime", "MarketCloseTime" (hhmm in the market's time) on the
  // days of "MarketDays" (weekday digits, 0 Sunday; "12345"). A limit that is not positive counts as its default: no wait is
  // unbounded; hours out of range count as their defaults.
  void Exchange(kit::PropExchange& px);

  // The address setting of the server, or a default host drawn at random;
  // empty for other names.
  std::string PumpAddress(const std::string& server);
  int PumpPort(const std::string& server) const;
  bool KeepConnection() const;
  // The server a saved password belongs to: the main data server's address
  // setting (its default hosts when that is empty) and its port, as the
  // settings give them, so that it does not change with the host drawn.
  std::string SavedLoginServer() const;
  std::chrono::milliseconds FrameTimeLimit() const;
  std::chrono::seconds StartupStepTimeLimit() const;
  std::chrono::seconds DataSilenceLimit() const;
  // The market hours as minutes of the day in the market's time.
  int MarketOpenMinute() const;
  int MarketCloseMinute() const;
  std::string MarketDays() const;
  // The next number of the engine (also the network dialog's count-down).
  unsigned NextRandom();

  void SetAddress(const std::string& server, std::string host);
  void SetPort(const std::string& server, int port);
  void SetDefaultHosts(const std::string& server, std::vector<std::string> hosts);
  void SetKeepConnection(int value);
  void Seed(std::uint32_t seed);

 private:
  ConnectionSettings();
  mutable std::mutex lock_;
  std::string si_address_, my_address_;
  int si_port_ = kDefaultPort, my_port_ = kDefaultPort;
  std::vector<std::string> si_hosts_{"127.0.0.1"}, my_hosts_{"127.0.0.1"};
  int keep_connection_ = 1;
  int frame_time_limit_ = kDefaultFrameTimeLimit;
  int http_request_time_limit_ = kDefaultHttpRequestTimeLimit;
  int startup_step_time_limit_ = kDefaultStartupStepTimeLimit;
  int data_silence_limit_ = kDefaultDataSilenceLimit;
  int market_open_ = kDefaultMarketOpen;
  int market_close_ = kDefaultMarketClose;
  std::string market_days_ = "12345";
  std::mt19937 engine_;
};

// "Connection"/"AutoConnect": 0 asks for the login before connecting.
class AutoConnectSetting {
 public:
  static AutoConnectSetting& instance();
  bool Load(kit::PropExchange& px);
  void Save(kit::PropExchange& px) const;
  void Clear() { value_ = 0; }
  int value() const { return value_; }
  void set_value(int value) { value_ = value; }

 private:
  int value_ = 1;
};

class CConnectServer;
using CConnectServerPtr = std::shared_ptr<CConnectServer>;
CConnectServerPtr make_connect_server(const std::string& name);

// The streaming source's limits an endpoint applies to its data source at
// every connect (a close leaves a fresh source with the library's defaults).
struct SourceTimings {
  std::chrono::milliseconds handshake_timeout{12000};
  double first_check_seconds = 20.0;
  double check_period_seconds = 20.0;
};

// One data-server endpoint and its data source (made with it, never replaced).
class CConnectServer {
 public:
  explicit CConnectServer(std::string name);
  CConnectServer(const CConnectServer&) = delete;
  CConnectServer& operator=(const CConnectServer&) = delete;

  // Connects, choosing the host again unless `keep_host` (first pass only).
  // Interactive failures go to the error manager; the next pass waits until
  // that job has run. True when the data source is connected.
  bool Connect(bool keep_host, bool interactive);
  bool Open(std::shared_ptr<std::exception>& error);
  // Up to two attempts, the login page in between; status 7 on success. A
  // login the server never answers goes to the error manager as a network
  // error instead (the application then closes).
  bool Login();
  bool LoginUser(std::string user_id, std::string digest, int& user_key);
  // Leaves the server; status 0.
  void Close();

  std::string GetDisplayName() const;
  const std::string& name() const { return name_; }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  std::shared_ptr<data_module::WinDataSource> GetDataSource() const { return source_; }
  void SetSourceTimings(const SourceTimings& timings) { timings_ = timings; }

 private:
  SourceTimings timings_;
  // Why the last login got no answer (the connection broke or went silent
  // under it); empty when it was answered.
  std::string unanswered_login_;
  const std::string name_;
  std::string host_;
  int port_;
  std::shared_ptr<data_module::WinDataSource> source_;
};

// The endpoint table; it is the data cache's provider of the current data
// source.
class ConnectionEndpoints : public data_module::DataSourceProvider {
 public:
  ConnectionEndpoints();

  // The process-wide table, made on first use and installed as the data
  // cache's provider; Install replaces it (tests start with a fresh one).
  static ConnectionEndpoints& instance();
  static void Install(std::shared_ptr<ConnectionEndpoints> endpoints);

  int GetMode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }
  std::shared_ptr<data_module::WinDataSource> GetDataSource() override;
  CConnectServerPtr Current() const;
  // "SIServer" and "MYServer" give their endpoints; any other name a fresh
  // "Unknown" one that is not kept.
  CConnectServerPtr FindByName(const std::string& name) const;
  void CloseAll();
  bool LoadTradingDate();
  std::string GetTradingDate() const;

 private:
  std::map<unsigned, CConnectServerPtr> endpoints_;
  int mode_ = 0;
  mutable std::mutex lock_;
  std::string trading_date_;
};

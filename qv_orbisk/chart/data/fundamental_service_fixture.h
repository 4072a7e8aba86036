/*
 * Runs a fundamentals service against two local servers and puts back the process-wide settings it
 * changes. The certificate is made once for the suite, while servers, endpoints and service are
 * new for each test. SetUp starts the servers first, because the site address and the service's
 * base come from their BaseUrl. Providers made here fetch their rows from the same service through
 * a callback.
 */
#pragma once
// The fundamentals' stand-ins on loopback: the web service over HTTPS (with a
// certificate made for the suite) and the portal over plain HTTP.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/data/fundamental_data_service.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "testing/temp_folder.h"
#include "testing/test_certificate.h"

// Midnight of the day, a whole number such as 43831 for 2020-01-01, so it compares equal to a date
// parsed without a time.
inline double ole_day(int y, int m, int d) {
  ole_date::Calendar c;
  c.year = y;
  c.month = m;
  c.day = d;
  c.hour = c.minute = c.second = 0;
  return ole_date::from_calendar(c);
}

class FundamentalServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs_ = new std::filesystem::path(qv::testing::MakeTempFolder("fundamental-cert"));
    ASSERT_TRUE(qv::testing::MakeTestCertificate(*certs_)) << "openssl could not make a certificate";
    // This default holds for the whole process; it lets HTTPS requests accept the suite's own
    // certificate.
    CHttpSession::SetDefaultCaFile(*certs_ / "cert.pem");
  }
  static void TearDownTestSuite() {
    // Reset before the folder goes, so that no later session is pointed at a deleted file.
    CHttpSession::SetDefaultCaFile({});
    std::filesystem::remove_all(*certs_);
    delete certs_;
  }

  void SetUp() override {
    peers::WebService::Options secure;
    secure.certFile = *certs_ / "cert.pem";
    secure.keyFile = *certs_ / "key.pem";
    secure.handler = webService_.Handler();
    secure_ = std::make_unique<peers::WebService>(secure);
    peers::WebService::Options plain;
    plain.handler = portal_.Handler();
    portal_server_ = std::make_unique<peers::WebService>(plain);
    // Read before it is overwritten, since TearDown restores the site from it.
    previousSite_ = default_site_url();
    set_default_site_url(portal_server_->BaseUrl());
    webService_.SetToken("T0K3N");
    ConfigureService(service_);
  }
  // Points a service at the stand-ins, with the token they expect.
  void ConfigureService(FundamentalDataService& service) {
    FundamentalDataService::Settings settings;
    settings.baseUrl = secure_->BaseUrl() + "/web_services/v3";
    settings.token = [] { return std::string("T0K3N"); };
    service.Configure(settings);
  }
  void TearDown() override {
    set_default_site_url(previousSite_);
    kit::UiDispatcher::SetMain(nullptr);
  }

  std::shared_ptr<CommonDataProvider> Provider(const std::string& code) {
    auto p = make_common_data_provider(nullptr, code);
    // The service's request to load comes back into the service here. The callback holds this
    // fixture's pointer, so a provider must not load after the test has ended.
    p->SetFundamentalLoader([this](const std::string&, std::vector<FundamentalRow>& chart,
                                   std::vector<FundamentalRow>& shares) {
      const auto c = service_.RequestChartData();
      const auto s = service_.RequestSharesOutstanding();
      chart.assign(c.begin(), c.end());
      shares.assign(s.begin(), s.end());
    });
    return p;
  }

  static inline std::filesystem::path* certs_ = nullptr;
  // Members are destroyed in reverse order: the service goes first, then the servers, and last the
  // endpoints whose handlers the servers call.
  peers::ChartDataEndpoints webService_;
  peers::ChartDataEndpoints portal_;
  std::unique_ptr<peers::WebService> secure_;
  std::unique_ptr<peers::WebService> portal_server_;
  std::string previousSite_;
  FundamentalDataService service_;
  // The tests count on these dates: the first bar precedes all earnings, the second gets 1 and the
  // third 6.
  const std::vector<double> bars_ = {ole_day(2019, 12, 31), ole_day(2020, 1, 2), ole_day(2021, 1, 5)};
};


#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "peers/web_service/program_news_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/http_session.h"
#include "testing/temp_folder.h"
#include "testing/test_certificate.h"

namespace qv::testing {

// The program-news stand-in (update configuration, announcements) over HTTPS
// on loopback; its certificate is trusted by the program's requests while the
// object lives.
class ProgramNewsService {
 public:
  ProgramNewsService() : certs_(MakeTempFolder("program-news-cert")) {
    if (!MakeTestCertificate(certs_)) {
      ADD_FAILURE() << "openssl could not make a certificate";
      return;
    }
    CHttpSession::SetDefaultCaFile(certs_ / "cert.pem");
    peers::WebService::Options options;
    options.certFile = certs_ / "cert.pem";
    options.keyFile = certs_ / "key.pem";
    options.handler = endpoints.Handler();
    service_ = std::make_unique<peers::WebService>(options);
  }
  ~ProgramNewsService() {
    // A held request would keep the service's connection thread from ending.
    endpoints.Release();
    service_.reset();
    CHttpSession::SetDefaultCaFile({});
    std::error_code ec;
    std::filesystem::remove_all(certs_, ec);
  }
  ProgramNewsService(const ProgramNewsService&) = delete;
  ProgramNewsService& operator=(const ProgramNewsService&) = delete;

  bool ok() const { return service_ != nullptr; }
  peers::WebService& service() { return *service_; }
  // What the update host setting holds for this service.
  std::string host() const { return "127.0.0.1:" + std::to_string(service_->Port()); }
  std::string base_url() const { return service_->BaseUrl(); }

  peers::ProgramNewsEndpoints endpoints;

 private:
  std::filesystem::path certs_;
  std::unique_ptr<peers::WebService> service_;
};

}  // namespace qv::testing

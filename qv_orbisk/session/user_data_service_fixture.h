// For tests that synchronise templates: a temporary home (TemplateHomeTest)
// and the user-data service's stand-in over HTTPS, with a certificate made
// for the suite and trusted through the sessions' CA file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "peers/web_service/user_data_endpoints.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/temp_folder.h"
#include "testing/test_certificate.h"

namespace qv::testing {

class UserDataServiceTest : public TemplateHomeTest {
 protected:
  static void SetUpTestSuite() {
    certs_ = new std::filesystem::path(MakeTempFolder("user-data-cert"));
    ASSERT_TRUE(MakeTestCertificate(*certs_)) << "openssl could not make a certificate";
    CHttpSession::SetDefaultCaFile(*certs_ / "cert.pem");
  }
  static void TearDownTestSuite() {
    CHttpSession::SetDefaultCaFile({});
    std::filesystem::remove_all(*certs_);
    delete certs_;
    certs_ = nullptr;
  }

  void SetUp() override {
    TemplateHomeTest::SetUp();
    peers::WebService::Options options;
    options.certFile = *certs_ / "cert.pem";
    options.keyFile = *certs_ / "key.pem";
    options.handler = endpoints_.Handler();
    service_ = std::make_unique<peers::WebService>(options);
    ASSERT_TRUE(service_->BaseUrl().starts_with("https://"));
  }
  void TearDown() override {
    service_.reset();
    TemplateHomeTest::TearDown();
  }

  static inline std::filesystem::path* certs_ = nullptr;
  peers::UserDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> service_;
};

}  // namespace qv::testing

#pragma once
// The portal stand-in on loopback for the chart data tests, with the test
// thread as the user-interface thread (a queue dispatcher it drains).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/ui_dispatcher.h"
#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/shell/redirect_links.h"

class ChartPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiDispatcher::SetMain(dispatcher_);
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    service_ = std::make_unique<peers::WebService>(options);
    previousSite_ = default_site_url();
    set_default_site_url(service_->BaseUrl());
  }
  void TearDown() override {
    set_default_site_url(previousSite_);
    service_.reset();
    kit::UiDispatcher::SetMain(nullptr);
  }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  peers::ChartDataEndpoints endpoints_;
  std::unique_ptr<peers::WebService> service_;
  std::string previousSite_;
};

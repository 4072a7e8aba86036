// An XML document with a settings exchange over its root element: how the
// drawings' fuzzers read arbitrary bytes as a saved chart and save into a
// fresh document, and how tests look at a saved form.
#pragma once

#include <optional>
#include <string_view>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

class RootExchangeDocument {
 public:
  RootExchangeDocument(std::string_view markup, bool loading) {
    if (!doc_.set_document(markup)) return;
    doc_.reset_position();
    if (doc_.find_element()) px_.emplace(doc_, doc_.current(), loading);
  }
  RootExchangeDocument(const RootExchangeDocument&) = delete;
  RootExchangeDocument& operator=(const RootExchangeDocument&) = delete;

  // Empty when the markup is no document with a root element.
  XmlPropExchange* Exchange() { return px_ ? &*px_ : nullptr; }
  const XmlDocument& Document() const { return doc_; }

 private:
  XmlDocument doc_;
  std::optional<XmlPropExchange> px_;
};

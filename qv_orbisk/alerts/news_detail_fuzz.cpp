// Any alert-history detail from the server: read without crashing; the news
// form gives an id and a source, another detail is shown whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/alerts/alert_history.h"

using alert_history::NewsDetail;
using alert_history::NewsRedirectType;
using alert_history::ParseNewsDetail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const NewsDetail news = ParseNewsDetail(text);
  if (news.news_id.empty() && (news.detail != text || !news.source.empty())) std::abort();
  const int type = NewsRedirectType(news.news_id, news.source);
  if (type != 0 && type != 27 && type != 30 && type != 32 && type != 353) std::abort();
  return 0;
}

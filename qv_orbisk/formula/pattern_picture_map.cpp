/*
 * Holds the fixed table from candlestick pattern names to picture ids and answers lookups in it.
 * The map is built on the first call and only read afterwards; the lookup function goes through
 * the same accessor, so both see the same rows.
 */
#include "qv_orbisk/formula/pattern_picture_map.h"

#include <utility>
#include <vector>

const std::map<std::string, int, std::less<>>& PatternPictureMap() {
  // A local static is initialised once even when several threads make the first call together. The
  // transparent comparator std::less<> lets find take a string_view without building a
  // std::string.
  static const std::map<std::string, int, std::less<>> map = [] {
    // Each id is written out because it cannot be derived from the row's position: 10044 is
    // skipped and the last two rows jump to 10183. Row order does not matter, as the map sorts by
    // name.
    const std::vector<std::pair<const char*, int>> rows = {
        {"CSP_XSIDEGAP3METHODS", 10001},
        {"CSP_UPSIDEGAP2CROWS", 10002},
        {"CSP_UNIQUE3RIVER", 10003},
        {"CSP_TWEEZER", 10004},
        {"CSP_TRISTAR", 10005},
        {"CSP_THRUSTING", 10006},
        {"CSP_TASUKIGAP", 10007},
        {"CSP_TAKURI", 10008},
        {"CSP_STICKSANDWICH", 10009},
        {"CSP_STALLEDPATTERN", 10010},
        {"CSP_SPINNINGTOP", 10011},
        {"CSP_SHOOTINGSTAR", 10012},
        {"CSP_SEPARATINGLINES", 10013},
        {"CSP_RISEFALLWINDOW", 10014},
        {"CSP_RISEFALL3METHODS", 10015},
        {"CSP_RICKSHAWMAN", 10016},
        {"CSP_PIERCING", 10017},
        {"CSP_OPENINGMARUBOZU", 10018},
        {"CSP_ONNECK", 10019},
        {"CSP_MORNINGSTAR", 10020},
        {"CSP_MORNINGDOJISTAR", 10021},
        {"CSP_MEETINGLINES", 10022},
        {"CSP_MATHOLD", 10023},
        {"CSP_MATCHINGLOW", 10024},
        {"CSP_MARUBOZU", 10025},
        {"CSP_LONGLINE", 10026},
        {"CSP_LONGLEGGEDDOJI", 10027},
        {"CSP_LASTENGULFING", 10028},
        {"CSP_LADDERBOTTOM", 10029},
        {"CSP_KICKING", 10030},
        {"CSP_INVERTEDHAMMER", 10031},
        {"CSP_INNECK", 10032},
        {"CSP_IDENTICAL3CROWS", 10033},
        {"CSP_HOMINGPIGEON", 10034},
        {"CSP_HIKKAKE", 10035},
        {"CSP_HIGHWAVE", 10036},
        {"CSP_HARAMICROSS", 10037},
        {"CSP_HARAMI", 10038},
        {"CSP_HANGINGMAN", 10039},
        {"CSP_HAMMER", 10040},
        {"CSP_GRAVESTONEDOJI", 10041},
        {"CSP_GAPSIDESIDEWHITE", 10042},
        {"CSP_DOJIGAP", 10043},
        {"CSP_EVENINGSTAR", 10045},
        {"CSP_EVENINGDOJISTAR", 10046},
        {"CSP_ENGULFING", 10047},
        {"CSP_DRAGONFLYDOJI", 10048},
        {"CSP_DOJISTAR", 10049},
        {"CSP_DOJI", 10050},
        {"CSP_DARKCLOUDCOVER", 10051},
        {"CSP_COUNTERATTACK", 10052},
        {"CSP_CONCEALBABYSWALL", 10053},
        {"CSP_COLLAPSINGDOJISTAR", 10054},
        {"CSP_CLOSINGMARUBOZU", 10055},
        {"CSP_BREAKAWAY", 10056},
        {"CSP_BELTHOLD", 10057},
        {"CSP_ADVANCEBLOCK", 10058},
        {"CSP_ABOVEBELOWSTOMACH", 10059},
        {"CSP_ABANDONEDBABY", 10060},
        {"CSP_3WHITESOLDIER", 10061},
        {"CSP_3STARSINSOUTH", 10062},
        {"CSP_3OUTSIDE", 10063},
        {"CSP_3LINESTRIKE", 10064},
        {"CSP_3INSIDE", 10065},
        {"CSP_3BLACKCROWS", 10066},
        {"CSP_2LINESSHOOTINGSTAR", 10067},
        {"CSP_2CROWS", 10068},
        {"CSP_2BLACKGAPPING", 10069},
        {"CSP_HAWK", 10183},
        {"CSP_RAILROAD_TRACK", 10184},
    };
    std::map<std::string, int, std::less<>> m;
    // A repeated name would keep its first id.
    for (const auto& [name, id] : rows) m.emplace(name, id);
    return m;
  }();
  // The reference stays valid until static objects are destroyed at program exit.
  return map;
}

// Matches the whole name byte by byte, so "csp_doji" or an empty name gives nullopt, while
// "CSP_DOJI" gives 10050.
std::optional<int> FindPatternPicture(std::string_view name) {
  const auto& map = PatternPictureMap();
  const auto it = map.find(name);
  // Must be checked before the iterator is read; find, unlike operator[], adds no entry for an
  // unknown name.
  if (it == map.end()) return std::nullopt;
  return it->second;
}

/*
 * Names the integer ids used in records and queries as compile-time constants, usable in switch
 * labels and template arguments. Field ids and domain ids sit in two namespaces because the number
 * ranges overlap: 30 is InstCode as a field and FolderInfo as a domain, and 101 is Identity or
 * Announcement. Both kinds are plain int, so the compiler accepts one where the other is meant;
 * only the qualifier at the point of use tells them apart.
 */
#pragma once
// The ids of the record fields that the data cache's parsers read, with
// their dictionary names, and of the domains (the data server's tables) it
// queries, subscribes to and writes.

#include "lib_qv_protocol/wire/field_id.h"

namespace data_module::wire {

// The list ascends and no number occurs twice, which keeps a switch over these ids legal and makes
// a clash easy to spot when one is added. The gaps are ids without a name here, so a new entry
// needs its real number, not the next free one.
inline constexpr int Text = 11;
inline constexpr int Rank = 15;
inline constexpr int AdjustDateTime = 17;
inline constexpr int DateTime = 18;
inline constexpr int TagList = 19;
inline constexpr int ObjectID = 20;
inline constexpr int ObjectDesc = 21;
inline constexpr int Id = 24;
inline constexpr int InstCode = 30;
inline constexpr int Volume = 40;
inline constexpr int TradePrice = 41;
inline constexpr int LastDoneVolume = 42;
inline constexpr int TimeSalesType = 43;
inline constexpr int QuoteMovementType = 48;
inline constexpr int SubTradeVols = 49;
inline constexpr int BidPrice = 74;
inline constexpr int BidSize = 75;
inline constexpr int AskPrice = 76;
inline constexpr int AskSize = 77;
inline constexpr int BidOrderNum = 78;
inline constexpr int AskOrderNum = 79;
inline constexpr int OpenInterest = 95;
inline constexpr int Identity = 101;
inline constexpr int Headline = 102;
inline constexpr int Body = 103;
inline constexpr int Name = 104;
inline constexpr int Content = 105;
inline constexpr int Type = 106;
inline constexpr int Privilege = 109;
inline constexpr int TotalGainers = 110;
inline constexpr int TotalLosers = 111;
inline constexpr int TotalUnchanges = 112;
inline constexpr int TotalMarketVolume = 113;
inline constexpr int TotalMarketValue = 114;
inline constexpr int AutoVolumnOffer = 125;
inline constexpr int AutoVolumnDone = 126;
inline constexpr int ManualVolumnOffer = 127;
inline constexpr int ManualVolumnDone = 128;
inline constexpr int CommissionRate = 130;
inline constexpr int ClearingRate = 131;
inline constexpr int SGXAccessFee = 132;
inline constexpr int GST = 133;
inline constexpr int MinCommission = 134;
inline constexpr int DefaultBroker = 135;
inline constexpr int StampDuty = 136;
inline constexpr int MaxStampDuty = 137;
inline constexpr int MaxClearingCharge = 138;
inline constexpr int BrokerID = 139;
inline constexpr int OrderTradeType = 140;
inline constexpr int OrderTradedShares = 141;
inline constexpr int OrderTradedPrice = 142;
inline constexpr int OrderCost = 145;
inline constexpr int OrderStatus = 146;
inline constexpr int OrderDetail = 147;
inline constexpr int OrderGroupID = 148;
// A domain has this name too, with the number 52, so code that opens both namespaces must qualify
// it.
inline constexpr int ExchangeRate = 149;
inline constexpr int ForexPrice = 171;
inline constexpr int ForexBidPrice = 176;
inline constexpr int ForexAskPrice = 177;
inline constexpr int MarketInsightRetail = 203;
inline constexpr int MarketInsightBigboys = 204;
inline constexpr int UserID = 209;
inline constexpr int ShareID = 229;
inline constexpr int MasterID = 230;
inline constexpr int MasterName = 231;
inline constexpr int StudentID = 232;
inline constexpr int StudentName = 233;
inline constexpr int ExpressContent = 241;
inline constexpr int EmailPortfolio = 242;
inline constexpr int AlertStatus = 244;
inline constexpr int AlertMethod = 245;
inline constexpr int AlertRepeat = 246;
inline constexpr int FolderID = 247;
inline constexpr int ReportCurrency = 248;
inline constexpr int Sequence = 249;
inline constexpr int BrokerName = 250;
inline constexpr int Country = 253;

}  // namespace data_module::wire

namespace data_module::domain {

// Zero is a real domain, so neither a zero-initialised int nor a test for non-zero can stand for
// "no domain". As in the field list, the numbers ascend without duplicates. These constants lack
// inline and so have internal linkage, a copy for each translation unit, which makes no difference
// while only their values are used.
constexpr int Instrument = 0;
constexpr int MarketDepth = 3;
constexpr int InstrumentDetails = 4;
constexpr int News = 6;
constexpr int TimeSales = 7;
constexpr int AlertSetting = 11;
constexpr int AlertHistory = 12;
constexpr int MarketSummary = 13;
constexpr int QuoteMovement = 14;
constexpr int ChannelCategory = 15;
constexpr int StockList = 16;
constexpr int DirectDeals = 20;
constexpr int BuyInMarket = 21;
constexpr int ObjectVersion = 22;
constexpr int FolderInfo = 30;
constexpr int TransactionHistory = 33;
constexpr int TransactionGroup = 34;
constexpr int ExchangeRate = 52;
constexpr int BrokerSetting = 54;
constexpr int MarketTimeStamp = 100;
constexpr int Announcement = 101;
constexpr int Classification = 115;

}  // namespace data_module::domain

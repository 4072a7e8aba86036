#pragma once
// The fields and domains of the users' table and the market time stamp that
// the login and the change of user read.

namespace user_fields {
inline constexpr int kUsersDomain = 9;
inline constexpr int kMarketTimeStampDomain = 100;
inline constexpr int DateTime = 18;
inline constexpr int UserID = 209;
inline constexpr int ID = 210;
inline constexpr int Mem_Access = 212;
inline constexpr int Company_Tag = 215;
inline constexpr int Market_Access = 217;
inline constexpr int Userid_Changeable = 219;
inline constexpr int Address_1 = 220;
inline constexpr int KxServerAddress = 221;
}  // namespace user_fields

#pragma once

// Identity of this client towards the cloud service.
namespace AppIdentity {

// Application id word: "appid" of the request base parameters and "aid" of every request URL.
constexpr char nerbovorx[] = "nerbovorx";
// Channel code: "df" of the request base parameters.
constexpr char ChannelCode[] = "1000100";

} // namespace AppIdentity

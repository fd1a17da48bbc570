// SHA-256 of a profile's bytes, for the log: which file a camera was set up from.
#pragma once

#include <string>
#include <string_view>

namespace brelin::ctl {

// The digest as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view data);

}  // namespace brelin::ctl

#include "host_guards.h"

#include <cstdlib>
#include <ctime>

namespace zqw::host {
namespace {

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

void RemoveVariable(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes it
#else
  unsetenv(name);
#endif
}

void ReadTimeZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

}  // namespace

CurrentFolderGuard::CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}

CurrentFolderGuard::CurrentFolderGuard(const std::filesystem::path& folder) : CurrentFolderGuard() {
  std::filesystem::current_path(folder);
}

CurrentFolderGuard::~CurrentFolderGuard() {
  std::filesystem::current_path(saved_);
}

EnvironmentGuard::EnvironmentGuard(const char* name) : name_(name) {
  if (const char* value = std::getenv(name)) saved_ = value;
}

EnvironmentGuard::~EnvironmentGuard() {
  Restore();
}

void EnvironmentGuard::Restore() const {
  if (saved_) {
    SetVariable(name_.c_str(), saved_->c_str());
  } else {
    RemoveVariable(name_.c_str());
  }
}

void EnvironmentGuard::Set(const char* value) const {
  SetVariable(name_.c_str(), value);
}

TimeZoneGuard::TimeZoneGuard() = default;

TimeZoneGuard::~TimeZoneGuard() {
  // This body runs before tz_'s destructor: the old value is put back here,
  // so that it is the one read.
  tz_.Restore();
  ReadTimeZone();
}

void TimeZoneGuard::Use(const char* zone) const {
  tz_.Set(zone);
  ReadTimeZone();
}

}  // namespace zqw::host

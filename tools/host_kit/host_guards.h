#pragma once

// What a test or a benchmark changes of the host's state for a scope, put
// back as it was at the scope's end.

#include <filesystem>
#include <optional>
#include <string>

namespace zqw::host {

// Keeps the process's current folder: the folder of the guard's making comes
// back at the end of its scope, whatever the scope moved to.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard();
  // Moves to `folder` for the scope.
  explicit CurrentFolderGuard(const std::filesystem::path& folder);
  ~CurrentFolderGuard();
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

// Keeps an environment variable: its value (or its absence) at the guard's
// making comes back at the end of its scope.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name);
  ~EnvironmentGuard();
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  void Set(const char* value) const;
  // Puts the value of the guard's making back now.
  void Restore() const;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Keeps TZ as EnvironmentGuard does, and has the C library read it again on
// each change, so that its own local time follows.
class TimeZoneGuard {
 public:
  TimeZoneGuard();
  ~TimeZoneGuard();
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

  void Use(const char* zone) const;

 private:
  EnvironmentGuard tz_{"TZ"};
};

}  // namespace zqw::host

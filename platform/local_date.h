// The calendar date of a moment in the local time zone.
#pragma once

#include <ctime>

namespace vko {

struct LocalDate {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

LocalDate LocalDateOf(std::time_t moment);

}  // namespace vko

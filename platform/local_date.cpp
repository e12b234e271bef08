/*
 * Breaks a time stamp into local year, month and day through localtime_r.
 */
#include "platform/local_date.h"

namespace vko {

LocalDate LocalDateOf(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace vko

// The demo database: a customer register with orders (ascending by date) and
// contact notes (entry order), generated from a fixed seed so that every run
// makes the same data. Texts are in the PC character set and include national
// letters; every field type is used (C, D and numbers with 0 to 4 decimals).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vko {

// The description of the demo database (the format of `vkotool create`).
extern const std::string_view kDemoDescription;

struct DemoOrder {
  std::string date;  // stored date
  std::string item;
  int quantity = 0;
  double amount = 0;  // quantity x unit price, in cents exactly
};

struct DemoNote {
  std::string date;  // stored date
  std::string text;
};

struct DemoCustomer {
  std::string custno, name, street, zip, city, country, phone;
  std::string since;  // stored date
  int credit = 0;
  double discount = 0, balance = 0, rate = 0, factor = 0;
  std::vector<DemoOrder> orders;  // in the order they are entered (not sorted)
  std::vector<DemoNote> notes;    // oldest first, the order they are entered
};

// `count` customers in the order they are entered (not in key order).
std::vector<DemoCustomer> MakeDemoCustomers(int count, uint32_t seed);

inline constexpr int kDemoCustomers = 320;
inline constexpr uint32_t kDemoSeed = 1988;

}  // namespace vko

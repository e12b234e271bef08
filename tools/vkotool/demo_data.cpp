/*
 * Builds the customers, orders and notes of the demo in memory from fixed tables and a seeded
 * generator, and holds the text that describes their database. MakeDemoCustomers draws everything
 * from one Random in sequence, so adding, dropping or moving a draw changes all the data after it,
 * and so does changing the length of a table. Dates are drawn as plain day numbers, which can be
 * compared and sorted, and turned into their stored form at the end. Texts with national letters
 * go through Pc; the others are copied as they are and must be plain ASCII.
 */
#include "tools/vkotool/demo_data.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

#include "platform/pc_charset.h"

namespace vko {

// Fields are numbered from 1 in the order of these lines, on through the detail files: CUSTNO is
// 1, FACTOR 13, ORDERDATE 14 and NOTE 19. The code that fills, imports and links the demo uses
// these numbers, so a field put in the middle shifts all those after it. The widths limit the
// texts in the tables below.
const std::string_view kDemoDescription =
    "database CUSTOMER\n"
    "title    Customer register\n"
    "field CUSTNO      C 6\n"
    "field NAME        C 28\n"
    "field STREET      C 28\n"
    "field ZIP         C 6\n"
    "field CITY        C 20\n"
    "field COUNTRY     C 12\n"
    "field PHONE       C 16\n"
    "field SINCE       D\n"
    "field CREDIT      0 7\n"
    "field DISCOUNT    1 5\n"
    "field BALANCE     2 12\n"
    "field RATE        3 8\n"
    "field FACTOR      4 10\n"
    "detail A\n"
    "field ORDERDATE   D\n"
    "field ITEM        C 24\n"
    "field QUANTITY    0 5\n"
    "field AMOUNT      2 12\n"
    "detail E\n"
    "field NOTEDATE    D\n"
    "field NOTE        C 60\n";

namespace {

// Texts are written here in UTF-8 and stored in the PC character set.
std::string Pc(std::string_view utf8) {
  std::optional<std::string> pc = Utf8ToPc(utf8);
  // The texts come from the tables in this file, so a failure is a mistake in a table and not a
  // condition the user could cause.
  if (!pc) throw std::logic_error("demo text without a PC form: " + std::string(utf8));
  return *pc;
}

constexpr const char* kFirstNames[] = {
    "Anna",   "Lukas",  "Jürgen",    "Sophie", "Élodie", "François", "Björn",  "Zoë",
    "José",   "Inés",   "Günther",   "Käthe",  "Åsa",    "Märta",    "Pekka",  "Jörg",
    "Hélène", "Giulia", "Marco",     "Chloé",  "Renée",  "Ingrid",   "Ulrich", "Paul",
    "Emma",   "Liam",   "Margarete", "Noah",   "Núria",  "Tobias",   "Lena",   "Sven"};

// Joined with a first name as "Zimmermann, Margarete", the longest pair, this makes 21 characters
// of the 28 in NAME.
constexpr const char* kLastNames[] = {
    "Müller",     "Schmidt", "Schneider", "Fischer",  "Weber", "Meyer",   "Wagner",    "Becker",
    "Schäfer",    "Koch",    "Bauer",     "Richter",  "Klein", "Wolf",    "Schröder",  "Neumann",
    "Zimmermann", "Braun",   "Krüger",    "Hofmann",  "Lange", "Dubois",  "Lefèvre",   "Moreau",
    "Girard",     "García",  "Martínez",  "López",    "Rossi", "Bianchi", "Andersson", "Lindqvist",
    "Öberg",      "Nyström", "Jensen",    "Virtanen", "Smith", "O'Neill", "Peña",      "Ibáñez"};

constexpr const char* kFirms[] = {"Bäckerei Huber GmbH", "Müller & Söhne KG",  "Café Central",
                                  "Buchhandlung Jäger",  "Électricité Martin", "Nordlicht AB",
                                  "Ferretería Peña",     "Studio Grün"};

constexpr const char* kStreets[] = {
    "Hauptstraße", "Bahnhofstraße", "Gartenweg",      "Rue de la Paix",
    "Kungsgatan",  "Via Roma",      "Calle Mayor",    "High Street",
    "Lindenallee", "Mühlweg",       "Schillerplatz",  "Marktgasse",
    "Rosenstraße", "Quai Voltaire", "Drottninggatan", "Kärntner Ring"};

// One row is picked as a whole, so that postcode, city, country and dialling code agree. Only the
// city is converted by Pc; the other three must stay ASCII. The postcode is text because of
// leading zeros, as in 04109, and has 6 characters at most.
struct Place {
  const char* zip;
  const char* city;
  const char* country;
  const char* phone;  // country and area code
};

constexpr Place kPlaces[] = {
    {"80331", "München", "Germany", "+49 89"},   {"10115", "Berlin", "Germany", "+49 30"},
    {"50667", "Köln", "Germany", "+49 221"},     {"20095", "Hamburg", "Germany", "+49 40"},
    {"90402", "Nürnberg", "Germany", "+49 911"}, {"04109", "Leipzig", "Germany", "+49 341"},
    {"1010", "Wien", "Austria", "+43 1"},        {"5020", "Salzburg", "Austria", "+43 662"},
    {"8001", "Zürich", "Switzerland", "+41 44"}, {"1204", "Genève", "Switzerland", "+41 22"},
    {"75001", "Paris", "France", "+33 1"},       {"69001", "Lyon", "France", "+33 4"},
    {"111 20", "Stockholm", "Sweden", "+46 8"},  {"411 01", "Göteborg", "Sweden", "+46 31"},
    {"211 20", "Malmö", "Sweden", "+46 40"},     {"28001", "Madrid", "Spain", "+34 91"},
    {"08001", "Barcelona", "Spain", "+34 93"},   {"00184", "Roma", "Italy", "+39 06"},
    {"00100", "Helsinki", "Finland", "+358 9"},  {"3011", "Bern", "Switzerland", "+41 31"}};

struct Item {
  const char* name;
  // Kept as whole cents so that an order's amount is multiplied without rounding.
  int cents;  // unit price
};

constexpr Item kItems[] = {{"Office chair", 18950},      {"Desk lamp", 3490},
                           {"Filing cabinet", 24900},    {"Printer paper, box", 2399},
                           {"Toner cartridge", 7450},    {"Ergonomic keyboard", 8990},
                           {"Monitor 24 inch", 16900},   {"Stapler", 1275},
                           {"Whiteboard", 9900},         {"Ring binders, 10", 1890},
                           {"Conference table", 129000}, {"Coffee machine", 34900},
                           {"Desk organiser", 2250},     {"Ball pens, 50", 1450},
                           {"Shredder", 15900},          {"Footrest", 3995}};

constexpr const char* kNotes[] = {"Called about the last invoice",
                                  "Asked for the new catalogue",
                                  "Prefers delivery on Fridays",
                                  "Complained about a late delivery; apologised",
                                  "New contact person in purchasing",
                                  "Met at the trade fair, interested in furniture",
                                  "Discount agreed until the end of the year",
                                  "Moved to a new address; records updated",
                                  "Paid by bank transfer, thanks sent",
                                  "Reminder sent for an overdue payment",
                                  "Wants a quote for a complete office fit-out",
                                  "Returned one item, credit note issued"};

// A deterministic generator: the standard distributions differ between
// libraries, so only the raw engine output is used.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // The remainder is taken unsigned, so the result lies in 0 to n - 1; n must be greater than
  // zero.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
  // Both ends are included: Between(1, 37) is 1 plus a number from 0 to 36.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

 private:
  std::mt19937 engine_;
};

// Three bytes, year first, so comparing two stored dates as strings compares them in time. 28
// December 2025 becomes the bytes 125, 12, 28.
std::string StoredDate(int year, int month, int day) {
  return std::string{static_cast<char>(year - 1900), static_cast<char>(month),
                     static_cast<char>(day)};
}

// Day number since 1900 (with 28-day months kept simple) and back.
int DayNumber(int year, int month, int day) {
  // Leaves no gaps between months: 28 December 2025 is (125 * 12 + 11) * 28 + 27 = 42335, and the
  // next number is 1 January 2026.
  return ((year - 1900) * 12 + (month - 1)) * 28 + day - 1;
}

std::string DateOfDay(int n) {
  // Undoes DayNumber: 42335 / 336 gives 125 years, 42335 / 28 % 12 gives 11 for December, and
  // 42335 % 28 gives 27 for the 28th. No day is above 28, so the date exists in any month,
  // February included.
  return StoredDate(1900 + n / (12 * 28), n / 28 % 12 + 1, n % 28 + 1);
}

}  // namespace

std::vector<DemoCustomer> MakeDemoCustomers(int count, uint32_t seed) {
  Random rng(seed);
  std::vector<DemoCustomer> out;
  int number = 100000;
  const int lastDay = DayNumber(2025, 12, 28);
  for (int i = 0; i < count; ++i) {
    DemoCustomer c;
    // A step of at least 1 keeps the keys unique. 320 customers reach 100000 + 320 * 37 = 111840
    // at most, which still fits the 6 characters of CUSTNO.
    number += rng.Between(1, 37);
    c.custno = std::to_string(number);
    if (rng.Below(10) == 0) {
      c.name = Pc(rng.Pick(kFirms));
    } else {
      c.name = Pc(std::string(rng.Pick(kLastNames)) + ", " + rng.Pick(kFirstNames));
    }
    c.street = Pc(std::string(rng.Pick(kStreets)) + " " + std::to_string(rng.Between(1, 148)));
    const Place& p = rng.Pick(kPlaces);
    c.zip = p.zip;
    c.city = Pc(p.city);
    c.country = p.country;
    c.phone = std::string(p.phone) + " " + std::to_string(rng.Between(200000, 9999999));
    // Kept as a number because orders and notes are drawn from this day on. The latest possible
    // start, 28 December 2024, lies before lastDay, so those ranges are never empty.
    const int sinceDay = DayNumber(rng.Between(1985, 2024), rng.Between(1, 12), rng.Between(1, 28));
    c.since = DateOfDay(sinceDay);
    c.credit = rng.Between(1, 100) * 500;
    c.discount = rng.Between(0, 50) / 2.0;
    // Whole cents divided once, giving -2500.00 to 25000.00 with no more than two decimals. The
    // discount, rate and factor are made the same way, to one, three and four decimals.
    c.balance = rng.Between(-250000, 2500000) / 100.0;
    c.rate = rng.Between(125, 9875) / 1000.0;
    c.factor = rng.Between(5000, 20000) / 10000.0;

    // Of the twelve values from -2 to 9, three end up as 0, so about a quarter of the customers
    // have no orders.
    const int orders = std::max(0, rng.Between(-2, 9));
    for (int o = 0; o < orders; ++o) {
      DemoOrder order;
      order.date = DateOfDay(rng.Between(sinceDay, lastDay));
      const Item& item = rng.Pick(kItems);
      order.item = item.name;
      order.quantity = rng.Between(1, 40);
      // Multiplied in cents and divided once at the end: 3 chairs at 18950 make 56850, stored as
      // 568.50.
      order.amount = static_cast<double>(static_cast<long>(item.cents) * order.quantity) / 100.0;
      c.orders.push_back(order);
    }
    const int notes = std::max(0, rng.Between(-1, 4));
    std::vector<int> days;
    for (int n = 0; n < notes; ++n) days.push_back(rng.Between(sinceDay, lastDay));
    // Notes stay in the order they are entered, so they have to be entered oldest first. Orders
    // need no sorting here, as their detail file is kept by date.
    std::sort(days.begin(), days.end());
    for (int day : days) c.notes.push_back({DateOfDay(day), Pc(rng.Pick(kNotes))});
    out.push_back(std::move(c));
  }
  // Entered in a shuffled order, so that the key index grows in all places.
  for (size_t i = out.size(); i > 1; --i) {
    // Swaps each place, from the last down, with one at or before it. It runs after all customers
    // are made, so the shuffle has no effect on their contents.
    std::swap(out[i - 1], out[static_cast<size_t>(rng.Below(static_cast<int>(i)))]);
  }
  return out;
}

}  // namespace vko

#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/run_time_error.h"

namespace vko {
namespace {

// A source handing out at most `step` bytes per call, to cross every chunk boundary.
ByteSource FromString(std::string text, size_t step = 1 << 20) {
  auto data = std::make_shared<std::string>(std::move(text));
  auto pos = std::make_shared<size_t>(0);
  return [data, pos, step](char* buffer, size_t size) {
    size_t n = std::min({size, step, data->size() - *pos});
    std::memcpy(buffer, data->data() + *pos, n);
    *pos += n;
    return n;
  };
}

std::vector<std::string> AllItems(const std::string& text, size_t step) {
  auto r = MakeItemReader(FromString(text, step));
  std::vector<std::string> items;
  while (!r->AtEnd()) items.push_back(r->ReadItem());
  try {
    r->ReadItem();
    ADD_FAILURE() << "no error past the end";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kInputPastEnd);
  }
  return items;
}

using Items = std::vector<std::string>;

TEST(ItemReader, Items) {
  struct Case {
    std::string text;
    Items items;
  } cases[] = {
      {"", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"  a  ,  b c  \r\n", {"a", "b c"}},
      {"\"a, b \",x", {"a, b ", "x"}},
      {"\"ab\"cd,x", {"ab", "x"}},  // after the closing quote: dropped
      {"\"ab\" , x\r\ny", {"ab", "x", "y"}},
      {"a,,b", {"a", "", "b"}},
      {"a, ,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"a,\r\nb", {"a", "", "b"}},  // a line end after a comma ends an empty item
      {"a,", {"a", ""}},
      {"a\r\n\r\n\r\nb\r\n", {"a", "b"}},  // empty lines between items are skipped
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\"\",\"\"", {"", ""}},
      {"\"line\r\nbreak\",z", {"line\r\nbreak", "z"}},
      {"\"open to the end", {"open to the end"}},
      {"a\x1A"
       "b,c",
       {"a"}},  // Ctrl-Z ends the file
      {"\"a\x1A"
       "b\"",
       {"a"}},
      {"\x81\xE1\xFF,\t", {"\x81\xE1\xFF", "\t"}},  // bytes pass unchanged; a tab is no blank
      {std::string("n\0l,x", 5), {std::string("n\0l", 3), "x"}},
      {"  \r\n  ", {}},
      {"-1,0\r\n\"V\"\r\n", {"-1", "0", "V"}},
  };
  for (const auto& c : cases)
    for (size_t step : {size_t{1}, size_t{3}, size_t{1} << 20})
      EXPECT_EQ(AllItems(c.text, step), c.items) << "text: " << c.text << " step " << step;
}

TEST(ItemReader, LinesAndItemsMix) {
  auto r = MakeItemReader(FromString("25,80\r\nfirst line, with comma\n\r\nlast"));
  EXPECT_EQ(r->ReadItem(), "25");
  EXPECT_EQ(r->ReadLine(), "80");  // rest of the current line
  EXPECT_EQ(r->ReadLine(), "first line, with comma");
  EXPECT_EQ(r->ReadLine(), "");  // an empty line is a line
  EXPECT_FALSE(r->AtEnd());
  EXPECT_EQ(r->ReadLine(), "last");
  EXPECT_TRUE(r->AtEnd());
  EXPECT_THROW(r->ReadLine(), RunTimeError);

  auto s = MakeItemReader(FromString("x\r\n\r\n"));
  EXPECT_EQ(s->ReadLine(), "x");
  EXPECT_TRUE(s->AtEnd());       // no item left...
  EXPECT_EQ(s->ReadLine(), "");  // ...but one empty line
  EXPECT_THROW(s->ReadLine(), RunTimeError);
}

TEST(ItemReader, LongItemsAreNotCut) {
  std::string big(200000, 'x');
  EXPECT_EQ(AllItems(big + ",\"" + big + "\"", 1 << 20), (Items{big, big}));
}

TEST(LineWriter, EndsLinesWithCrLfAndBuffers) {
  std::vector<std::string> pushes;
  int closes = 0;
  auto w =
      MakeLineWriter([&](std::string_view b) { pushes.emplace_back(b); }, [&] { ++closes; }, 8);
  w->Write("abc");
  EXPECT_TRUE(pushes.empty());
  w->WriteLine("de");
  EXPECT_TRUE(pushes.empty());  // 7 bytes: below the buffer size
  w->WriteLine("\xFF");
  w->Write("z");
  w->Close();
  w->Close();
  EXPECT_EQ(pushes, (std::vector<std::string>{"abcde\r\n\xFF\r\n", "z"}));
  EXPECT_EQ(closes, 1);
  try {
    w->Write("late");
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kBadFileNumber);
  }
}

TEST(LineWriter, FailureAtCloseReachesTheCaller) {
  auto w = MakeLineWriter([](std::string_view) { Raise(kDiskFull, 1, "full", 1); }, nullptr, 1024);
  w->WriteLine("x");
  try {
    w->Close();
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kDiskFull);
  }
  w.reset();  // the destructor does not raise again
}

// A failed write breaks the writer: what comes after it never reaches the
// file, so the file holds a prefix of what was written and the caller hears
// of the failure at every step.
TEST(LineWriter, AFailedWriteIsRaisedAgainAndNothingFollowsIt) {
  std::string file;
  int pushes = 0;
  int closes = 0;
  auto w = MakeLineWriter(
      [&](std::string_view b) {
        if (++pushes == 2) Raise(kDeviceError, 1, "io", 1);
        file.append(b);
      },
      [&] { ++closes; }, 4);
  w->WriteLine("row1");
  const auto failsWith = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      return e.number;
    }
    return 0;
  };
  EXPECT_EQ(failsWith([&] { w->WriteLine("row2"); }), kDeviceError);
  EXPECT_EQ(failsWith([&] { w->WriteLine("row3"); }), kDeviceError);
  EXPECT_EQ(failsWith([&] { w->Write("x"); }), kDeviceError);
  EXPECT_EQ(failsWith([&] { w->Close(); }), kDeviceError);
  EXPECT_EQ(file, "row1\r\n");
  EXPECT_EQ(pushes, 2);
  EXPECT_EQ(closes, 1);  // the file is still closed
}

}  // namespace
}  // namespace vko

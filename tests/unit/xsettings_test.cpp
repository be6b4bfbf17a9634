// The desktop's scale read from an XSETTINGS property, the bytes any X client may write
// on the settings manager's window: each byte order, each type of setting, and every way
// the bytes can lie about their own lengths, read without a read past their end.
#include "xsettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{

// A property as a settings manager writes it, in either byte order.
struct Property {
   bool msb;
   std::string b;

   Property(bool msb_first, uint32_t count) : msb(msb_first)
   {
      b += char(msb ? 1 : 0);
      b.append(3, '\0');
      card32(7); // serial
      card32(count);
   }
   Property &card(uint32_t v, int size) // an unsigned field of size bytes
   {
      for (int i = 0; i < size; i++)
         b += char(v >> (8 * (msb ? size - 1 - i : i)));
      return *this;
   }
   Property &card32(uint32_t v)
   {
      return card(v, 4);
   }
   Property &head(int type, const std::string &name)
   {
      b += char(type);
      b += '\0';
      card(uint32_t(name.size()), 2);
      b += name;
      b.append((4 - name.size() % 4) % 4, '\0');
      return card32(0); // last change serial
   }
   Property &integer(const std::string &name, int32_t v)
   {
      return head(0, name).card32(uint32_t(v));
   }
   Property &string(const std::string &name, const std::string &v)
   {
      head(1, name).card32(uint32_t(v.size()));
      b += v;
      b.append((4 - v.size() % 4) % 4, '\0');
      return *this;
   }
   Property &colour(const std::string &name)
   {
      head(2, name);
      b.append(8, '\x7f');
      return *this;
   }
   Property &cut(size_t n) // the last n bytes gone
   {
      b.resize(b.size() - n);
      return *this;
   }
};

struct Case {
   const char *name;
   std::string bytes;
   double scale;
};

std::ostream &operator<<(std::ostream &o, const Case &c)
{
   return o << c.name;
}

const int DPI_144 = 144 * 1024; // Xft/DPI is in 1024ths

// As GNOME's settings daemon writes it at 200 %: theme, scale and font DPI, with a
// colour.
Property gnome(bool msb)
{
   return Property(msb, 4)
       .string("Net/ThemeName", "Adwaita")
       .colour("Gtk/Color")
       .integer("Gdk/WindowScalingFactor", 2)
       .integer("Xft/DPI", 2 * 96 * 1024);
}

const Case CASES[] = {
    {"LsbFirst", gnome(false).b, 2},
    {"MsbFirst", gnome(true).b, 2},
    {"XftDpiAloneMsbFirst", Property(true, 1).integer("Xft/DPI", DPI_144).b, 1.5},
    {"XftDpiAloneLsbFirst", Property(false, 1).integer("Xft/DPI", DPI_144).b, 1.5},
    {"ScalingFactorOverXftDpi",
     Property(false, 2)
         .integer("Xft/DPI", DPI_144)
         .integer("Gdk/WindowScalingFactor", 3)
         .b,
     3},
    {"ScalingFactor0LeavesXftDpi",
     Property(true, 2)
         .integer("Gdk/WindowScalingFactor", 0)
         .integer("Xft/DPI", DPI_144)
         .b,
     1.5},
    {"NegativeScalingFactorLeavesXftDpi",
     Property(false, 2)
         .integer("Gdk/WindowScalingFactor", -2)
         .integer("Xft/DPI", DPI_144)
         .b,
     1.5},
    {"NegativeXftDpiIsNone", Property(false, 1).integer("Xft/DPI", -DPI_144).b, 0},
    {"NamesOnlyAlike",
     Property(false, 2)
         .integer("Gdk/WindowScalingFactorX", 2)
         .integer("Xft/DPIs", DPI_144)
         .b,
     0},
    {"AStringOrColourOfTheNameIsNotTheSetting",
     Property(true, 2).string("Gdk/WindowScalingFactor", "2").colour("Xft/DPI").b, 0},
    {"NoSettings", Property(false, 0).b, 0},
    {"BytesAfterTheLastSettingAreLeft",
     Property(false, 1).integer("Gdk/WindowScalingFactor", 2).card32(0xffffffff).b, 2},

    // Lies about lengths: the whole property is passed over.
    {"ShorterThanItsHeader", Property(false, 1).cut(1).b, 0},
    {"ByteOrderNeither", "\x02" + Property(false, 0).b.substr(1), 0},
    {"CountLargerThanTheData", Property(false, 5).integer("Gdk/WindowScalingFactor", 2).b,
     0},
    {"CountOfFourThousandMillion",
     Property(true, 0xffffffff).integer("Gdk/WindowScalingFactor", 2).b, 0},
    {"NameRunsPastTheEnd",
     Property(false, 1).integer("Gdk/WindowScalingFactor", 2).cut(12).b, 0},
    {"SerialCutShort", Property(false, 1).integer("Xft/DPI", DPI_144).cut(6).b, 0},
    {"IntegerCutShort", Property(true, 1).integer("Gdk/WindowScalingFactor", 2).cut(1).b,
     0},
    {"StringLengthPastTheEnd",
     Property(false, 2)
         .head(1, "Net/ThemeName")
         .card32(0xfffffff0) // what a reader that wrapped round would skip...
         .integer("Gdk/WindowScalingFactor", 3)
         .b,
     0},
    {"StringPaddingPastTheEnd",
     Property(false, 1).string("Net/ThemeName", "Adwait").cut(2).b, 0},
    {"ColourCutShort",
     Property(true, 2).integer("Xft/DPI", DPI_144).colour("Gtk/C").cut(1).b, 0},
    {"UnknownType",
     Property(false, 2).head(3, "Net/Other").integer("Gdk/WindowScalingFactor", 2).b, 0},
};

struct XsettingsScale : ::testing::TestWithParam<Case> {
};

TEST_P(XsettingsScale, IsReadWithinItsBytes)
{
   const Case &c = GetParam();
   // An allocation of exactly the bytes: a read past them is AddressSanitizer's to see.
   size_t n = c.bytes.size();
   unsigned char *exact = new unsigned char[n ? n : 1];
   std::copy(c.bytes.begin(), c.bytes.end(), exact);
   EXPECT_DOUBLE_EQ(_xwin_xsettings_scale(exact, n), c.scale);
   delete[] exact;
}

INSTANTIATE_TEST_SUITE_P(, XsettingsScale, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case> &info) {
                            return std::string(info.param.name);
                         });

} // namespace

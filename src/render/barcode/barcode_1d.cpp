/*
 * Encodes report text as linear barcodes, producing a string of '1' bar and '0' space modules
 * padded with a quiet zone on both ends. EncodeBarcode1D picks an encoder by the element's code:
 * EAN-13, EAN-8 and UPC-A text is first normalized and its mod-10 check digit verified or
 * appended, while Code 39 and Code 128 take the trimmed text. Module patterns come from constant
 * tables; the Code 128 ones are expanded once from width digits and cached. Text an encoder cannot
 * represent yields an empty string, which the dispatcher reports as false.
 */
#include "render/barcode/barcode_1d.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "render/barcode/barcode_text.h"

namespace {

// The element's barcode codes that have a linear encoder.
constexpr std::int32_t kEan13 = 1;
constexpr std::int32_t kCode128 = 2;
constexpr std::int32_t kCode39 = 4;
constexpr std::int32_t kEan8 = 5;
constexpr std::int32_t kUpcA = 6;

const char kQuietZone[] = "0000000000";

// Bar and space widths of the 106 Code 128 values, bar first.
const std::array<const char*, 106> kCode128Widths = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
const char kCode128Stop[] = "1100011101011";  // stop symbol and termination bar

// Expands run widths into modules, alternating bar and space and starting with a bar; e.g. "213"
// becomes "110111".
std::string WidthsToModules(const char* widths) {
  std::string modules;
  char colour = '1';
  for (const char* w = widths; *w != '\0'; ++w) {
    modules.append(static_cast<size_t>(*w - '0'), colour);
    colour = colour == '1' ? '0' : '1';
  }
  return modules;
}

// Built before any report is drawn (first call from any thread is safe).
const std::vector<std::string>& Code128Patterns() {
  static const std::vector<std::string> patterns = [] {
    std::vector<std::string> p;
    p.reserve(kCode128Widths.size());
    for (const char* w : kCode128Widths) p.push_back(WidthsToModules(w));
    return p;
  }();
  return patterns;
}
// Initializing this constant calls Code128Patterns during static initialization, so the table
// exists before any drawing thread asks for it.
const bool kCode128Ready = !Code128Patterns().empty();

const std::array<const char*, 10> kEanL = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                           "0110001", "0101111", "0111011", "0110111", "0001011"};
// 1 = L (odd parity), 0 = G (even parity) for the six left digits.
const std::array<const char*, 10> kEan13Parity = {"111111", "110100", "110010", "110001", "101100",
                                                  "100110", "100011", "101010", "101001", "100101"};

// Right-hand patterns are the bitwise complement of the L patterns, and G patterns (EanG) are
// those R patterns reversed.
std::string EanR(int digit) {
  std::string r = kEanL[digit];
  for (char& c : r) c = c == '1' ? '0' : '1';
  return r;
}
std::string EanG(int digit) {
  std::string r = EanR(digit);
  return std::string(r.rbegin(), r.rend());
}

// Five bars and four spaces, bar first; 1 = wide.
const std::map<wxUniChar, const char*>& Code39Table() {
  static const std::map<wxUniChar, const char*> table = {
      {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
      {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
      {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
      {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
      {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
      {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
      {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
      {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
      {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"}};
  return table;
}

// The nine elements alternate bar and space, starting with a bar; a wide element adds two modules
// and a narrow one adds one.
std::string Code39Modules(const char* wide) {
  std::string modules;
  for (int i = 0; i < 9; ++i) {
    const char colour = i % 2 == 0 ? '1' : '0';
    modules.append(wide[i] == '1' ? 2 : 1, colour);
  }
  return modules;
}

bool AllDigits(const wxString& text, size_t length) {
  if (text.length() != length) return false;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int DigitAt(const wxString& text, size_t i) { return static_cast<int>(text[i].GetValue() - '0'); }

size_t DigitRun(const wxString& text, size_t at) {
  size_t n = 0;
  while (at + n < text.length() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  return n;
}

wxString Wrap(const std::string& modules) { return wxString::FromAscii((kQuietZone + modules + kQuietZone).c_str()); }

}  // namespace

// Drops spaces, hyphens and dots after trimming, so "12-34 5.6" becomes "123456".
wxString NormalizeBarcodeText(const wxString& text) {
  wxString out;
  for (wxUniChar c : TrimBarcodeText(text)) {
    if (c != ' ' && c != '-' && c != '.') out += c;
  }
  return out;
}

// Weights alternate 3 and 1, starting from the first digit or from the second; the outer % 10
// turns a remainder of 0 into check digit 0. Example: "123" with weightThreeFirst gives 3+2+9=14,
// so 6; without it 1+6+3=10, so 0.
int ComputeMod10CheckDigit(const wxString& digits, bool weightThreeFirst) {
  int sum = 0;
  for (size_t i = 0; i < digits.length(); ++i) {
    const int d = DigitAt(digits, i);
    const bool heavy = weightThreeFirst ? i % 2 == 0 : i % 2 == 1;
    sum += heavy ? 3 * d : d;
  }
  return (10 - sum % 10) % 10;
}

// Accepts either the data digits alone, appending the computed check digit, or the data plus a
// check digit that must match; complete is written only on success. Example: dataLength 7 and
// "1234567" with weightThreeFirst sum to 60, giving "12345670".
bool ValidateCheckDigit(wxString* complete, const wxString& text, int dataLength, bool weightThreeFirst) {
  const wxString digits = NormalizeBarcodeText(text);
  if (digits.empty() || dataLength < 0) return false;
  for (wxUniChar c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const size_t data = static_cast<size_t>(dataLength);
  wxString result;
  if (digits.length() == data) {
    result = digits + wxString::Format("%d", ComputeMod10CheckDigit(digits, weightThreeFirst));
  } else if (digits.length() == data + 1) {
    if (DigitAt(digits, data) != ComputeMod10CheckDigit(digits.substr(0, data), weightThreeFirst)) return false;
    result = digits;
  } else {
    return false;
  }
  if (complete != nullptr) *complete = result;
  return true;
}

wxString EncodeEan13(const wxString& digits) {
  if (!AllDigits(digits, 13)) return wxString();
  // The first digit is not drawn as bars; it only chooses L or G for each of the six left digits.
  const char* parity = kEan13Parity[DigitAt(digits, 0)];
  std::string m = "101";
  for (size_t i = 1; i <= 6; ++i) m += parity[i - 1] == '1' ? kEanL[DigitAt(digits, i)] : EanG(DigitAt(digits, i));
  m += "01010";
  for (size_t i = 7; i <= 12; ++i) m += EanR(DigitAt(digits, i));
  m += "101";
  // 3 + 6x7 + 5 + 6x7 + 3 gives 95 modules inside the quiet zones.
  return Wrap(m);
}

wxString EncodeEan8(const wxString& digits) {
  if (!AllDigits(digits, 8)) return wxString();
  std::string m = "101";
  for (size_t i = 0; i < 4; ++i) m += kEanL[DigitAt(digits, i)];
  m += "01010";
  for (size_t i = 4; i < 8; ++i) m += EanR(DigitAt(digits, i));
  m += "101";
  // Four L and four R digits with no parity choice: 67 modules inside the quiet zones.
  return Wrap(m);
}

wxString EncodeUpcA(const wxString& digits) {
  if (!AllDigits(digits, 12)) return wxString();
  std::string m = "101";
  for (size_t i = 0; i < 6; ++i) m += kEanL[DigitAt(digits, i)];
  m += "01010";
  for (size_t i = 6; i < 12; ++i) m += EanR(DigitAt(digits, i));
  m += "101";
  return Wrap(m);
}

wxString EncodeCode39(const wxString& text, wxString* displayText) {
  if (displayText != nullptr) displayText->clear();
  wxString upper;
  for (wxUniChar c : TrimBarcodeText(text)) {
    const auto v = c.GetValue();
    upper += (v >= 'a' && v <= 'z') ? wxUniChar(v - 'a' + 'A') : c;
  }
  if (upper.empty()) return wxString();
  const auto& table = Code39Table();
  std::string m;
  // The added '*' on each side frame the data, a space module separates adjacent characters, and
  // the display text leaves the '*' out.
  for (wxUniChar c : "*" + upper + "*") {
    // Only ASCII is looked up, with lowercase folded above; any character missing from the table
    // makes the whole result empty.
    if (c.GetValue() >= 128) return wxString();
    const auto it = table.find(c);
    if (it == table.end()) return wxString();
    if (!m.empty()) m += '0';
    m += Code39Modules(it->second);
  }
  if (displayText != nullptr) *displayText = upper;
  return Wrap(m);
}

wxString EncodeCode128(const wxString& input) {
  (void)kCode128Ready;
  const wxString text = TrimBarcodeText(input);
  if (text.empty()) return wxString();
  for (wxUniChar c : text) {
    if (c.GetValue() > 126) return wxString();
  }
  std::vector<int> values;
  const size_t lead = DigitRun(text, 0);
  // Encoding starts in digit-pair mode (setC) only when the text begins with an even run of four
  // or more digits.
  bool setC = lead >= 4 && lead % 2 == 0;
  values.push_back(setC ? 105 : 104);
  auto encodeB = [&](size_t at) {
    // Maps printable ASCII 32-126 to values 0-94; a control character fails the whole encoding.
    const int v = static_cast<int>(text[at].GetValue()) - 32;
    if (v < 0 || v > 94) return false;
    values.push_back(v);
    return true;
  };
  size_t i = 0;
  while (i < text.length()) {
    const size_t run = DigitRun(text, i);
    // In pair mode, a run of two or more digits goes out as pairs, and a leftover odd digit leaves
    // the mode and is sent as one character; a non-digit leaves the mode first. Outside it, a run
    // of four or more digits switches in, sending an odd first digit alone beforehand. Example:
    // "12345" starts outside, sends 1 alone, switches, then sends 23 and 45.
    if (setC) {
      if (run >= 2) {
        for (size_t p = 0; p < run / 2; ++p, i += 2) values.push_back(DigitAt(text, i) * 10 + DigitAt(text, i + 1));
        if (run % 2 == 1) {
          values.push_back(100);
          setC = false;
          if (!encodeB(i)) return wxString();
          ++i;
        }
      } else {
        values.push_back(100);
        setC = false;
      }
    } else if (run < 4) {
      if (!encodeB(i)) return wxString();
      ++i;
    } else {
      if (run % 2 == 1) {
        if (!encodeB(i)) return wxString();
        ++i;
      }
      values.push_back(99);
      setC = true;
    }
  }
  long check = values[0];
  // The check value is the start value plus each later value times its position, modulo 103; e.g.
  // values 104, 33, 34 give (104+33+68) % 103 = 102.
  for (size_t p = 1; p < values.size(); ++p) check += static_cast<long>(values[p]) * static_cast<long>(p);
  values.push_back(static_cast<int>(check % 103));
  const auto& patterns = Code128Patterns();
  std::string m;
  for (int v : values) m += patterns[static_cast<size_t>(v)];
  m += kCode128Stop;
  return Wrap(m);
}

// Both outputs are cleared first, so a failed encoding or an unknown code leaves them empty.
bool EncodeBarcode1D(std::int32_t type, const wxString& text, wxString* modules, wxString* displayText) {
  if (modules != nullptr) modules->clear();
  if (displayText != nullptr) displayText->clear();
  wxString m;
  wxString shown;
  wxString digits;
  switch (type) {
    case kEan13:
      // For EAN and UPC the shown text is the complete digit string, including an appended check
      // digit; the comma operator sets both only when validation succeeds.
      if (ValidateCheckDigit(&digits, text, 12, false)) m = EncodeEan13(digits), shown = digits;
      break;
    case kEan8:
      if (ValidateCheckDigit(&digits, text, 7, true)) m = EncodeEan8(digits), shown = digits;
      break;
    case kUpcA:
      if (ValidateCheckDigit(&digits, text, 11, true)) m = EncodeUpcA(digits), shown = digits;
      break;
    case kCode39:
      m = EncodeCode39(text, &shown);
      break;
    case kCode128:
      shown = TrimBarcodeText(text);
      // Code 128 shows the trimmed text with no case change or filtering.
      m = EncodeCode128(shown);
      break;
    default:
      return false;
  }
  if (m.empty()) return false;
  if (modules != nullptr) *modules = m;
  if (displayText != nullptr) *displayText = shown;
  return true;
}

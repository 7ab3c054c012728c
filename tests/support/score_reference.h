// One score report with its exact scrambled and escaped forms, written down
// once from the game's scrambler and escaping (game number 523, the default
// shared key). The game's tests check that the game still produces these
// bytes; the score server's tests check that it reads them back. A change to
// either side that alters the wire format fails both.
#pragma once

namespace score_reference {

// Player "Lou {Brave}" (13 characters with its padding, holding a brace and
// blanks), id 20140307 090503042, best scores 1200 (7 awards), 0 and 55 (2 awards).
constexpr const char* REPORT = "20140307090503042{Lou {Brave}  {0523{0001{0000{1200{7{0{0{55{2{KESH{";
constexpr const char* NAME = "Lou {Brave}";
constexpr const char* USER_ID = "20140307090503042";

constexpr const char* SCRAMBLED = R"(O/xoM0j^DG"hST=#pQj%~/z3T6V3L\`U`wwy\'"-A7[w--%G]}5.XJz/V[@a^)B*A1n6)";

constexpr const char* ESCAPED =
    R"(O*!F!*xoM0j*!I!*DG*!E!*hST=*!H!*pQj*!P!*~*!F!*z3T6V3L*!B!**!D!*U*!D!*wwy*!B!**!C!**!E!*-A7[w--*!P!*G])"
    R"(*!K!*5.XJz*!F!*V[@a*!I!*)B*A1n6)";

}  // namespace score_reference

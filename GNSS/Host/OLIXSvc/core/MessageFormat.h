#pragma once
// Message-format texts with numbered inserts ("Tracking: GPS %1!u!, GLN %2!u!", "v%1!d!.%2!02d!.%3!d!"),
// formatted without ever handing the text to printf: the status plug-in's templates come from
// registry values that any program can write.
//
//   %1 .. %99      insert n as a number; "!conversion!" after it may give a width, a 0 flag and one of d,
//                  i, u, x, X; an insert the caller did not pass, or another conversion, gives no text
//   %%             a percent sign       %0   ends the text
//   anything else  copied as it stands
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// At most `maxBytes` bytes of the formatted text, never cutting a UTF-8 character.
std::string FormatMessageText(std::string_view text, const uint32_t* inserts, size_t insertCount,
                              size_t maxBytes = 4096);

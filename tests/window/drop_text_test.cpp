/*
 * Checks the text form in which dropped paths travel: splitting a text into paths, building a text
 * from paths, and decoding percent escapes in URIs. The tests walk tables of inputs and expected
 * results and print the input that failed. One test joins both directions, showing that building
 * and then splitting returns the same paths except where a closing brace cuts one short.
 */
#include <gtest/gtest.h>

#include "app/drop_text.h"

namespace tobelin {
namespace {

using Paths = std::vector<std::string>;

TEST(ParseDndPaths, SplitsAsTheWorkedExamplesSay)
{
    // Braces do not nest: in "{C:/my pics/{draft} 1.jpg}" the group ends at the first closing
    // brace and gives "C:/my pics/{draft". The remaining " 1.jpg}" is a bare piece that loses its
    // last brace. Pieces with nothing left, as from "{}", yield no path.
    const std::pair<std::string, Paths> cases[] = {
        {"C:/pics/a.jpg C:/pics/b.png", {"C:/pics/a.jpg", "C:/pics/b.png"}},
        {"{C:/my pics/a b.jpg} C:/pics/c.gif", {"C:/my pics/a b.jpg", "C:/pics/c.gif"}},
        {"{C:/pics/a.jpg}{C:/pics/b.jpg}", {"C:/pics/a.jpg", "C:/pics/b.jpg"}},
        {"C:/pics/{draft}.jpg", {"C:/pics/{draft}.jpg"}},
        {"C:/pics/draft}", {"C:/pics/draft"}},
        {"{C:/my pics/draft}}", {"C:/my pics/draft"}},
        {"{C:/my pics/{draft} 1.jpg}", {"C:/my pics/{draft", "1.jpg"}},
        {"{C:/pics/a.jpg", {"C:/pics/a.jpg"}},
        {"C:/my pics/a.jpg", {"C:/my", "pics/a.jpg"}},
        {"{ C:/pics/a.jpg}", {" C:/pics/a.jpg"}},
        {"", {}},
        {" \t\u3000 ", {}},
        {"{}", {}},
        {"{}}{{", {}},
        // White space of every kind splits; only a line feed stops the brace search.
        {"/p/a\u3000b.jpg", {"/p/a", "b.jpg"}},
        {"/p/a\u00A0b.jpg", {"/p/a", "b.jpg"}},
        {"/p/a.jpg\r\n/p/b.jpg\r\n", {"/p/a.jpg", "/p/b.jpg"}},
        {"{/p/a\r b.jpg}", {"/p/a\r b.jpg"}},
        {"{/p/a\n b.jpg}", {"/p/a", "b.jpg"}},
        {"{/p/ x }", {"/p/ x "}},
        {"/p/\u200Bzero.jpg", {"/p/\u200Bzero.jpg"}},
        {"{/p/\U0001F600 a.jpg} /p/写真.png", {"/p/\U0001F600 a.jpg", "/p/写真.png"}},
        {"{/p/[exec touch PWNED].jpg} {/p/$HOME.png}", {"/p/[exec touch PWNED].jpg", "/p/$HOME.png"}},
    };
    for (const auto& [text, paths] : cases)
        EXPECT_EQ(parse_dnd_paths(text), paths) << text;
}

TEST(DropTextOf, EnclosesExactlyThePathsThatHoldWhiteSpace)
{
    // White space alone decides whether a path is enclosed. Quotes, brackets, backslashes and lone
    // braces go through without any escaping, and U+200B does not count as white space.
    const std::pair<Paths, std::string> cases[] = {
        {{}, ""},
        {{"/p/a.jpg", "/p/b c.png"}, "/p/a.jpg {/p/b c.png}"},
        {{"/p/a\u3000b.jpg", "/p/a\u00A0b.jpg", "/p/tab\tx"}, "{/p/a\u3000b.jpg} {/p/a\u00A0b.jpg} {/p/tab\tx}"},
        {{"/p/photo\"1\".jpg", "/p/a{b.jpg", "/p/a}b.jpg", "/p/$x[y]\\z"},
         "/p/photo\"1\".jpg /p/a{b.jpg /p/a}b.jpg /p/$x[y]\\z"},
        {{"/p/\u200Bzero.jpg"}, "/p/\u200Bzero.jpg"},
    };
    for (const auto& [paths, text] : cases)
        EXPECT_EQ(drop_text_of(paths), text) << text;
}

TEST(DropTextOf, SplitsBackIntoThePathsButForTheLossesOfTheSplit)
{
    // "/p/{x y.jpg" survives inside braces because only a closing brace ends the group.
    // "/p/{draft}.jpg" survives because it has no white space, goes bare, and has its closing
    // brace in the middle.
    const Paths whole = {"/p/a.jpg",        "/p/a\u3000b.jpg", "/p/a\u00A0b.jpg", "/p/photo\"1\".jpg",
                         "/p/a{b.jpg",      "/p/a}b.jpg",       "/p/{x y.jpg",      "/p/\U0001F600 \u5199.png",
                         "/p/\u2028line.gif", "/p/r\rcr.jpg",   "/p/{draft}.jpg"};
    EXPECT_EQ(parse_dnd_paths(drop_text_of(whole)), whole);
    // A closing brace in a path with white space, or at a path's end, cuts it.
    EXPECT_EQ(parse_dnd_paths(drop_text_of({"/p/a} b.jpg", "/p/c.jpg"})),
              (Paths{"/p/a", "b.jpg", "/p/c.jpg"}));
    // Without white space the path goes bare, and the split drops the brace at its end.
    EXPECT_EQ(parse_dnd_paths(drop_text_of({"/p/draft}", "/p/c.jpg"})), (Paths{"/p/draft", "/p/c.jpg"}));
}

TEST(UnquoteUri, DecodesEscapesAsUtf8Bytes)
{
    // An incomplete escape stays as text: in "100%25%2" the "%25" becomes "%" and the "%2" is
    // kept, which gives "100%%2".
    const std::pair<std::string, std::string> cases[] = {
        {"file:///tmp/caf%C3%A9.jpg", "file:///tmp/café.jpg"},
        {"file:///tmp/%C3%A0%20b", "file:///tmp/à b"},
        {"file:///tmp/%E5%86%99%E7%9C%9F.png", "file:///tmp/写真.png"},
        {"file:///tmp/%F0%9F%98%80.gif", "file:///tmp/\U0001F600.gif"},
        {"file:///tmp/100%25%2", "file:///tmp/100%%2"},
        {"file:///tmp/%7Bx%7D", "file:///tmp/{x}"},
        {"file:///tmp/%E9t%E9", "file:///tmp/été"},  // Latin-1 bytes: one character each
        {"file:///tmp/写真.png", "file:///tmp/写真.png"},
    };
    for (const auto& [uri, text] : cases)
        EXPECT_EQ(unquote_uri(uri), text) << uri;
}

}  // namespace
}  // namespace tobelin

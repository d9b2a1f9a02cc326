// What converting a page did, told as it happens to whoever listens: the
// summary, or a test. The converter and the template merge tell; nothing a
// listener does changes the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace PageEvents {

// The template's fields, in the order their placeholders are filled.
enum class Field : std::uint8_t { Title, Heading, Topic, Email, Author, Logo };
inline constexpr std::size_t kFieldCount = 6;
// "[TÍTULO]" and so on, Windows-1252.
std::string_view placeholder(Field field);

enum class Failure : std::uint8_t {
    TemplateMissing,  // the template cannot be read (INMODNAO)
    SectionMissing,   // the template lacks the section asked for (IMARQDAN)
    PageDropped,      // a write or the page's closing failed (IMERRDSK)
    Fatal,            // checked writing failed: the program ends
};

struct Event {
    enum class Kind : std::uint8_t {
        Topic,            // a topic line of the body
        Link,             // text: the label as written
        Image,            // text: the ALT text as written ("" for none)
        FieldFilled,      // a placeholder was replaced; text: the field's value
        PlaceholderLeft,  // a placeholder went into the page as it stands
        Failure,
    };
    Kind kind;
    std::string_view text = {};  // valid only while the event is told
    Field field = Field::Title;  // FieldFilled, PlaceholderLeft
    Failure failure = Failure::TemplateMissing;
};

using Listener = void (*)(const Event& event);
// The listener hears every event from now on; listed once however often it
// asks. Listeners hear an event in the order they came.
void listen(Listener listener);
void tell(const Event& event);

// One PlaceholderLeft for every placeholder in the text written.
void tellPlaceholdersLeft(std::string_view written);

// No listeners, as at program start.
void reset();

}  // namespace PageEvents

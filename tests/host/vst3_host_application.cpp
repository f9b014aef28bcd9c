// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_host_application.h"

#include "travesty/host.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace hzhost {

namespace {

// Compares all 16 bytes of the two ids.
bool sameId(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// A reference-counted object of one interface, `self` being its address.
template <typename Derived>
struct Counted {
    // The vtable pointer comes first, so the object's address is the interface pointer the plug-in
    // calls through. The count starts at 1, the reference held by whoever created the object.
    const void* vtable;
    std::atomic<uint32_t> references{1};

    static uint32_t V3_API ref(void* self) { return ++static_cast<Derived*>(self)->references; }
    // Deletes the object when the count reaches zero and returns the count left.
    static uint32_t V3_API unref(void* self)
    {
        auto* object = static_cast<Derived*>(self);
        const uint32_t left = --object->references;
        if (left == 0)
            delete object;
        return left;
    }
};

// Keeps one value per id. Setting an id with a value of another type replaces the old value and
// its type.
struct AttributeList : Counted<AttributeList> {
    using Value = std::variant<int64_t, double, std::u16string, std::vector<uint8_t>>;
    std::map<std::string, Value> values;

    AttributeList();

    // Answers only for FUnknown and IAttributeList, handing out itself with one more reference.
    // Any other iid gets null and V3_NO_INTERFACE.
    static v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** iface)
    {
        if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_attribute_list_iid)) {
            ref(self);
            *iface = self;
            return V3_OK;
        }
        *iface = nullptr;
        return V3_NO_INTERFACE;
    }

    static AttributeList& of(void* self) { return *static_cast<AttributeList*>(self); }

    // Returns null both when the id is missing and when it holds a different type, so getInt on an
    // id set with setFloat gives V3_FALSE.
    template <typename T>
    static const T* find(void* self, const char* id)
    {
        const auto it = of(self).values.find(id);
        return it == of(self).values.end() ? nullptr : std::get_if<T>(&it->second);
    }

    static v3_result V3_API setInt(void* self, const char* id, int64_t value)
    {
        of(self).values[id] = value;
        return V3_OK;
    }
    static v3_result V3_API getInt(void* self, const char* id, int64_t* value)
    {
        const int64_t* found = find<int64_t>(self, id);
        if (found == nullptr)
            return V3_FALSE;
        *value = *found;
        return V3_OK;
    }
    static v3_result V3_API setFloat(void* self, const char* id, double value)
    {
        of(self).values[id] = value;
        return V3_OK;
    }
    static v3_result V3_API getFloat(void* self, const char* id, double* value)
    {
        const double* found = find<double>(self, id);
        if (found == nullptr)
            return V3_FALSE;
        *value = *found;
        return V3_OK;
    }
    // Copies the 16-bit units up to, but not including, the terminating 0, reading each as
    // unsigned. Null text is rejected before anything is stored.
    static v3_result V3_API setString(void* self, const char* id, const int16_t* text)
    {
        if (text == nullptr)
            return V3_INVALID_ARG;
        std::u16string units;
        for (const int16_t* unit = text; *unit != 0; ++unit)
            units.push_back(static_cast<char16_t>(static_cast<uint16_t>(*unit)));
        of(self).values[id] = units;
        return V3_OK;
    }
    // `size` is in bytes; the text is cut to fit with its NUL.
    static v3_result V3_API getString(void* self, const char* id, int16_t* text, uint32_t size)
    {
        const std::u16string* found = find<std::u16string>(self, id);
        if (found == nullptr)
            return V3_FALSE;
        const size_t room = size / sizeof(int16_t);
        if (room == 0)
            return V3_INVALID_ARG;
        const size_t count = std::min(found->size(), room - 1);
        for (size_t i = 0; i < count; ++i)
            text[i] = static_cast<int16_t>((*found)[i]);
        text[count] = 0;
        return V3_OK;
    }
    // Copies the bytes, so the caller's buffer is not referenced after the call.
    static v3_result V3_API setBinary(void* self, const char* id, const void* data, uint32_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        of(self).values[id] = std::vector<uint8_t>(bytes, bytes + size);
        return V3_OK;
    }
    // Hands out a pointer into the stored vector, with no copy. It stays valid only until that id
    // is set again or the list is deleted.
    static v3_result V3_API getBinary(void* self, const char* id, const void** data, uint32_t* size)
    {
        const std::vector<uint8_t>* found = find<std::vector<uint8_t>>(self, id);
        if (found == nullptr)
            return V3_FALSE;
        *data = found->data();
        *size = static_cast<uint32_t>(found->size());
        return V3_OK;
    }
};

// The order must follow v3_attribute_list_cpp: the three FUnknown entries, then the eight
// attribute calls.
const v3_attribute_list_cpp kAttributeListVtable = {
    {AttributeList::queryInterface, AttributeList::ref, AttributeList::unref},
    {AttributeList::setInt, AttributeList::getInt, AttributeList::setFloat, AttributeList::getFloat,
     AttributeList::setString, AttributeList::getString, AttributeList::setBinary, AttributeList::getBinary}};

AttributeList::AttributeList() { vtable = &kAttributeListVtable; }

struct Message : Counted<Message> {
    std::string id;
    // Each message holds one reference to its own attribute list from construction, and the
    // destructor gives it back.
    AttributeList* attributes = new AttributeList;

    Message();
    ~Message() { AttributeList::unref(attributes); }

    static v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** iface)
    {
        if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_message_iid)) {
            ref(self);
            *iface = self;
            return V3_OK;
        }
        *iface = nullptr;
        return V3_NO_INTERFACE;
    }
    static const char* V3_API getMessageId(void* self) { return static_cast<Message*>(self)->id.c_str(); }
    static void V3_API setMessageId(void* self, const char* id) { static_cast<Message*>(self)->id = id; }
    // Adds no reference, so the list lives as long as the message unless the caller refs it.
    static v3_attribute_list** V3_API getAttributes(void* self)
    {
        return reinterpret_cast<v3_attribute_list**>(static_cast<Message*>(self)->attributes);
    }
};

const v3_message_cpp kMessageVtable = {
    {Message::queryInterface, Message::ref, Message::unref},
    {Message::getMessageId, Message::setMessageId, Message::getAttributes}};

Message::Message() { vtable = &kMessageVtable; }

// The application object lives as long as its owner; references are not counted.
v3_result V3_API applicationQueryInterface(void* self, const v3_tuid iid, void** iface)
{
    if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_host_application_iid)) {
        *iface = self;
        return V3_OK;
    }
    *iface = nullptr;
    return V3_NO_INTERFACE;
}
uint32_t V3_API applicationRef(void*) { return 1; }
uint32_t V3_API applicationUnref(void*) { return 1; }

// Copies the ASCII name unit by unit into the 16-bit buffer and ends it with a NUL. The 12
// characters fit easily in 128.
v3_result V3_API applicationName(void*, v3_str_128 name)
{
    const char* text = "hz-test-host";
    size_t i = 0;
    for (; text[i] != 0; ++i)
        name[i] = text[i];
    name[i] = 0;
    return V3_OK;
}

// DPF asks with the message id as both class and interface id, and checks
// for V3_TRUE.
v3_result V3_API applicationCreateInstance(void*, v3_tuid cid, v3_tuid iid, void** object)
{
    if (sameId(cid, v3_message_iid) && sameId(iid, v3_message_iid)) {
        *object = new Message;
        return V3_TRUE;
    }
    if (sameId(cid, v3_attribute_list_iid) && sameId(iid, v3_attribute_list_iid)) {
        *object = new AttributeList;
        return V3_TRUE;
    }
    *object = nullptr;
    return V3_NO_INTERFACE;
}

const v3_host_application_cpp kApplicationVtable = {
    {applicationQueryInterface, applicationRef, applicationUnref},
    {applicationName, applicationCreateInstance}};

} // namespace

// The object holds only the vtable pointer, and context() hands out its address.
Vst3HostApplication::Vst3HostApplication() : object_{&kApplicationVtable} {}

} // namespace hzhost

/*
 * Pairs libetpan's C lists and sets with their free functions as unique_ptr types, and walks a
 * clist or a fetched message's static attributes with a callback. The walks only read the items,
 * which stay owned by their list.
 */
#pragma once

// Ownership and walking of libetpan's C structures, shared by the IMAP files.
#include <libetpan/libetpan.h>
#include <memory>

namespace kestrix::email::etpan {

// Null is passed over, so the deleter can be called on any pointer.
template <class T, void (*Free)(T*)> struct TFree {
    void operator()(T* p) const {
        if (p)
            Free(p);
    }
};
using TFetchList = std::unique_ptr<clist, TFree<clist, mailimap_fetch_list_free>>;
using TListResult = std::unique_ptr<clist, TFree<clist, mailimap_list_result_free>>;
using TSet = std::unique_ptr<mailimap_set, TFree<mailimap_set, mailimap_set_free>>;
using TFetchType = std::unique_ptr<mailimap_fetch_type, TFree<mailimap_fetch_type, mailimap_fetch_type_free>>;

template <class F> void ForEach(clist* list, F&& f) {
    if (!list)
        return;
    for (clistiter* it = clist_begin(list); it; it = clist_next(it))
        f(clist_content(it));
}

// Dynamic items such as flags, and static items without data, are skipped.
template <class F> void ForEachStatic(mailimap_msg_att* att, F&& f) {
    ForEach(att->att_list, [&](void* p) {
        auto* item = static_cast<mailimap_msg_att_item*>(p);
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC && item->att_data.att_static)
            f(*item->att_data.att_static);
    });
}

} // namespace kestrix::email::etpan

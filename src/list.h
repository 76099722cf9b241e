// List<T>: doubly linked list of record copies behind a sentinel, 1-based
// indices, one cursor, and a default element returned on every miss.
#pragma once

#include <utility>

#include "diag.h"

template <typename T>
class List {
protected:
    struct Node {
        T value{};
        int index = 0;
        Node* next = nullptr;
        Node* prev = nullptr;
    };

public:
    T dflt{};

    List() : head(new Node), tail(head), cur(head) {}
    virtual ~List() {
        Node* n = head;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    int append(const T& v) { return link(new Node{v, tail->index + 1, nullptr, tail}); }
    int append(T&& v) { return link(new Node{std::move(v), tail->index + 1, nullptr, tail}); }

    void reset() { cur = head->next; }

    T get(int n) {
        T* v = locate(n);
        return v ? *v : dflt;
    }

    // get(n) without the copy: the element in place, or null where get(n)
    // gives dflt; the cursor moves and misses are reported as get(n) does.
    T* locate(int n) {
        if (n < 1) {
            syndata_error("List_get", "index less than 1", kErrorSilent);
            return nullptr;
        }
        if (!cur) reset();
        if (!cur) return nullptr;
        if (cur == head) cur = head->next;
        if (!cur) return nullptr;
        for (;;) {
            if (cur->index == n) return &cur->value;
            if (cur->index < n) {
                if (cur == tail) return nullptr;
                // A gap left by cursor removal: n lies between two nodes.
                if (cur->next->index > n) return nullptr;
                cur = cur->next;
            } else {
                if (cur == head->next) return nullptr;
                if (cur->prev->index < n) return nullptr;
                cur = cur->prev;
            }
        }
    }

    T get() {
        if (!cur) {
            syndata_error("List_get()", "end of list", kErrorSilent);
            return dflt;
        }
        return cur->value;
    }

    T get_next() {
        if (!cur) return dflt;
        if (cur == head) {
            // A never-reset list: the sentinel's value, then the first element.
            T v = cur->value;
            cur = cur->next;
            return v;
        }
        T v = cur->value;
        cur = cur->next;
        return v;
    }

    int advance() {
        if (cur && cur->next) {
            cur = cur->next;
            return 1;
        }
        return -1;
    }

    int back() {
        if (cur && cur->prev && cur->prev != head) {
            cur = cur->prev;
            return 1;
        }
        return -1;
    }

    int index() const { return cur ? cur->index : -1; }
    int count() const { return tail->index; }

    // Removal at the cursor: no renumbering, so indices may have gaps after it.
    T remove() {
        if (!cur || cur == head) return dflt;
        Node* n = cur;
        if (n->next) {
            Node* succ = n->next;
            n->prev->next = succ;
            succ->prev = n->prev;
            delete n;
            cur = succ;
            return succ->value;
        }
        tail = n->prev;
        tail->next = nullptr;
        delete n;
        cur = nullptr;
        return dflt;
    }

    // Removal of element n; the following elements move down by one.
    // Out of range or a missing index: nothing changes and dflt comes back.
    T remove(int n) {
        if (n < 1 || n > count()) return dflt;
        get(n);
        if (!cur || cur == head || cur->index != n) return dflt;
        Node* node = cur;
        node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        for (Node* f = node->next; f; f = f->next) f->index--;
        cur = node->prev == head ? head->next : node->prev;
        delete node;
        if (!cur) cur = head;
        return get(n);
    }

    // Insertion after element n (1 <= n < count()); the following elements
    // move up by one. Outside that range nothing changes and dflt comes back.
    T insert(int n, const T& v) {
        if (n < 1 || n >= count()) return dflt;
        get(n);
        if (!cur || cur == head || cur->index != n) return dflt;
        Node* node = new Node;
        node->value = v;
        node->index = n + 1;
        node->prev = cur;
        node->next = cur->next;
        if (cur->next) cur->next->prev = node;
        cur->next = node;
        if (tail == cur) tail = node;
        for (Node* f = node->next; f; f = f->next) f->index++;
        return get(n + 1);
    }

    void clear() {
        reset();
        while (cur && cur != head) remove();
        cur = nullptr;
    }

protected:
    int link(Node* n) {
        tail->next = n;
        tail = n;
        return n->index;
    }

    Node* head;
    Node* tail;
    Node* cur;
};

#pragma once

#include "classic/core/stream.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

// An ordered tree of values under one root node (the root holds a default
// value). Each node knows its parent, its siblings and its own place in its
// parent's child list. The browse windows keep folder trees in it.
//
// The tree writes itself as the root's child count, then each child's value
// followed by its own child count and children, depth first. Every walk is
// iterative: a tree built from a peer's folder list may be as deep as the
// list is long, and must not exhaust the stack.
template <class T>
class Tree : public Persistent {
public:
    struct Node {
        T value{};
        std::list<Node *> children;
        Node *parent = nullptr;
        Node *previous = nullptr;
        Node *next = nullptr;
        typename std::list<Node *>::iterator position; // in parent->children
    };

    Tree() : m_root(new Node) {}
    virtual ~Tree()
    {
        Clear();
        delete m_root;
    }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    Node *GetRoot() const { return m_root; }

    // Appends a node with the value as the last child of `parent`.
    Node *AddChild(Node *parent, const T &value)
    {
        Node *node = new Node;
        node->value = value;
        node->parent = parent;
        if (!parent->children.empty()) {
            node->previous = parent->children.back();
            node->previous->next = node;
        }
        node->position = parent->children.insert(parent->children.end(), node);
        return node;
    }

    // The first node, in depth-first pre-order (a node, its children, then
    // its next sibling), whose value equals `value`; null when none does.
    // The root holds no value and is never found.
    Node *Find(const T &value) const
    {
        std::vector<Node *> pending(m_root->children.rbegin(), m_root->children.rend());
        while (!pending.empty()) {
            Node *node = pending.back();
            pending.pop_back();
            if (node->value == value)
                return node;
            pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
        }
        return nullptr;
    }

    bool WriteTo(OutputStream &out) const override
    {
        if (!WriteValue(out, static_cast<uint32_t>(m_root->children.size())))
            return false;
        std::vector<Node *> pending(m_root->children.rbegin(), m_root->children.rend());
        while (!pending.empty()) {
            Node *node = pending.back();
            pending.pop_back();
            if (!(out << node->value) || !WriteValue(out, static_cast<uint32_t>(node->children.size())))
                return false;
            pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
        }
        return true;
    }

    // Clears the tree and reads the layout WriteTo writes; fails at the
    // first read that fails (a value longer than the stream's string limit
    // included), keeping the nodes read before it.
    bool ReadFrom(InputStream &in) override
    {
        Clear();
        uint32_t count = 0;
        if (!ReadValue(in, count))
            return false;
        // Each open level: its node and how many children are still to come.
        // Counts are never used to reserve: a child costs bytes of the
        // stream, so a false count only ends the read at the stream's end.
        std::vector<std::pair<Node *, uint32_t>> open{{m_root, count}};
        while (!open.empty()) {
            if (open.back().second == 0) {
                open.pop_back();
                continue;
            }
            --open.back().second;
            T value{};
            if (!(in >> value))
                return false;
            Node *node = AddChild(open.back().first, value);
            uint32_t children = 0;
            if (!ReadValue(in, children))
                return false;
            open.emplace_back(node, children);
        }
        return true;
    }

    // Removes every node below the root. Iterative, so that a deep tree
    // built from a peer's folder list cannot exhaust the stack.
    void Clear()
    {
        std::vector<Node *> pending(m_root->children.begin(), m_root->children.end());
        m_root->children.clear();
        while (!pending.empty()) {
            Node *node = pending.back();
            pending.pop_back();
            pending.insert(pending.end(), node->children.begin(), node->children.end());
            delete node;
        }
    }

private:
    Node *m_root;
};

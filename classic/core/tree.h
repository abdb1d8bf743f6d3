#pragma once

#include <list>
#include <vector>

// An ordered tree of values under one root node (the root holds a default
// value). Each node knows its parent, its siblings and its own place in its
// parent's child list. The browse windows keep folder trees in it.
template <class T>
class Tree {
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
    ~Tree()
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

#pragma once

#include <memory>

class Shape;
class Page;
class Command;
class Container;

/// Shapes, pages and commands are only ever held through these shared pointers.
using ShapePtr = std::shared_ptr<Shape>;
using PagePtr = std::shared_ptr<Page>;
using CommandPtr = std::shared_ptr<Command>;
using ContainerPtr = std::shared_ptr<Container>;

/*
 * Lets a header use these types in pointers, references, smart pointers and function signatures
 * without including their definitions. Code that calls a member, reads a size or derives from one
 * of the classes must include the full header, as Control.h does for View.
 */
#pragma once

// Declarations of platform_ui's types, for headers that only name them.
namespace ui {

class AlertAction;
class AlertController;
class Animation;
class Application;
class ApplicationDelegate;
class BasicAnimation;
class CollectionReusableView;
class CollectionView;
class CollectionViewCell;
class CollectionViewCompositionalLayout;
class CollectionViewDataSource;
class CollectionViewDelegate;
class CollectionViewDelegateFlowLayout;
class CollectionViewFlowLayout;
class CollectionViewLayout;
class Constraint;
class Button;
class Control;
class DisplayLink;
class Event;
class GestureRecognizer;
class GestureRecognizerDelegate;
class GradientLayer;
class ImageView;
class InterfaceRegistry;
class KeyframeAnimation;
class LayoutAnchor;
class Label;
class Layer;
class LayerDelegate;
class LongPressGestureRecognizer;
class NavigationController;
class NavigationControllerDelegate;
class Object;
class PanGestureRecognizer;
class PercentDrivenInteractiveTransition;
class PinchGestureRecognizer;
class ProgressHUD;
class PropertyAnimation;
class Responder;
class RotationGestureRecognizer;
class ScrollView;
class ScrollViewDelegate;
class ScreenEdgePanGestureRecognizer;
class ShapeLayer;
class TableView;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class Slider;
class TapGestureRecognizer;
class TextField;
class TextFieldDelegate;
class TextView;
class TextViewDelegate;
class TimingFunction;
class Touch;
class TouchDelayGestureRecognizer;
class Transaction;
class View;
class ViewController;
class ViewControllerAnimatedTransitioning;
class ViewControllerInteractiveTransitioning;
class ViewControllerTransitionContext;
class ViewControllerTransitioningDelegate;
class ViewDelegate;
class VisualEffectView;
class Window;

// Keep the keyword the same as in the definition: the language accepts struct for class, but some
// compilers warn and Microsoft's name mangling tells them apart.
struct CollectionViewLayoutAttributes;
struct IndexPath;
struct KeyboardInfo;
struct LayerState;
struct TextRange;
// Incomplete here, so Constraint.h, which stores one by value, also includes LayoutPriority.h.
struct LayoutPriority;
struct TraitCollection;

// A scoped enum declared without its enumerators is already complete, with int as the default
// underlying type, so it can be stored by value.
enum class ContentMode;
// The underlying type must match ControlEvent.h or compilation fails; AllEvents, 0xffffffff, would
// not fit a 32-bit int.
enum class ControlEvent : unsigned;
enum class ControlState : unsigned;
enum class ContentsGravity;
enum class FillMode;
enum class KeyCommand;
enum class LayoutAttribute;
enum class LayoutAxis;
enum class LayoutRelation;
enum class ModalPresentationStyle;

} // namespace ui
